// SoftReal against the x87 (where there is one) and against MPFR at 64 bits with the extended
// exponent range and subnormals, on special and boundary operands of every operation.
#include "model/soft_real.h"

#include <gtest/gtest.h>
#include <mpfr.h>
#include <stdint.h>  // before mpfr.h, for its intmax_t functions

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "model/real_bits.h"
#include "model/soft_normal.h"

#if defined(__x86_64__) || defined(__i386__)
#define VDP_HAVE_X87 1
#include <cstring>
#endif

namespace {

using Bits = RealBits;

Bits Of(SoftReal v) { return {v.SignExponent(), v.Significand()}; }
SoftReal From(Bits b) { return SoftReal(b.signExponent, b.significand, 0); }

std::string Text(Bits b) {
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016llX", b.signExponent, static_cast<unsigned long long>(b.significand));
  return text;
}

constexpr std::uint64_t kInt = std::uint64_t{1} << 63;

// Zeros, subnormal edges, a pseudo-subnormal, normals around 1 and 2 with neighbours for
// ties and cancellation, the largest finite, infinities, NaNs and the unsupported encodings.
const std::vector<Bits> kOperands = {
    {0x0000, 0},                   // +0
    {0x8000, 0},                   // -0
    {0x0000, 1},                   // smallest subnormal
    {0x8000, 1},                   // its negative
    {0x0000, kInt - 1},            // largest subnormal
    {0x0000, kInt},                // pseudo-subnormal (equals the smallest normal)
    {0x0001, kInt},                // smallest normal
    {0x8001, kInt | 1},            // just above it, negative
    {0x0001, kInt | (kInt >> 1)},  // 1.5 times the smallest normal
    {0x3FFF, kInt},                // 1
    {0xBFFF, kInt},                // -1
    {0x3FFF, kInt | 1},            // 1 + ulp
    {0x3FFE, ~std::uint64_t{0}},   // 1 - ulp/2
    {0x3FFF, kInt | 3},            // 1 + 3 ulp
    {0x4000, kInt | (kInt >> 1)},  // 3
    {0x4001, kInt | (kInt >> 2)},  // 5
    {0x3FBF, kInt},                // 2^-64: half an ulp of 1
    {0xBFBE, kInt},                // -2^-65
    {0x3FFD, 0xAAAAAAAAAAAAAAAB},  // about 1/3
    {0x401E, kInt},                // 2^31
    {0x403E, kInt},                // 2^63
    {0xC03D, ~std::uint64_t{0}},   // -(2^63 - 1/2)
    {0x7FFE, ~std::uint64_t{0}},   // largest finite
    {0xFFFE, ~std::uint64_t{0}},   // its negative
    {0x7FFD, kInt},                // a quarter of the top binade
    {0x7FFF, kInt},                // +inf
    {0xFFFF, kInt},                // -inf
    {0x7FFF, 0xC000000000000001},  // quiet NaN
    {0xFFFF, 0xC000000000000001},  // the same, negative
    {0xFFFF, 0xC000000000000000},  // the indefinite
    {0x7FFF, 0x8000000000000005},  // signalling NaN
    {0x7FFF, 0xD000000000000000},  // quiet NaN, larger significand
    {0x3FFF, 0x4000000000000000},  // unnormal
    {0x7FFF, 0x0000000000000000},  // pseudo-infinity
    {0x7FFF, 0x4000000000000001},  // pseudo-NaN
};

enum class Op { Add, Sub, Mul, Div };
const char* Name(Op op) { return op == Op::Add ? "+" : op == Op::Sub ? "-" : op == Op::Mul ? "*" : "/"; }

SoftReal Soft(Op op, SoftReal a, SoftReal b) {
  switch (op) {
    case Op::Add:
      return a + b;
    case Op::Sub:
      return a - b;
    case Op::Mul:
      return a * b;
    case Op::Div:
      return a / b;
  }
  return a;
}

bool IsNaNBits(Bits b) {
  return (b.signExponent & 0x7FFF) == 0x7FFF && (b.significand >> 63) && (b.significand << 1) != 0;
}
bool Unsupported(Bits b) { return (b.signExponent & 0x7FFF) != 0 && !(b.significand >> 63); }

#if VDP_HAVE_X87
Bits X87(Op op, Bits a, Bits b) {
  const volatile long double x = X87FromBits(a), y = X87FromBits(b);
  switch (op) {
    case Op::Add:
      return BitsOfX87(x + y);
    case Op::Sub:
      return BitsOfX87(x - y);
    case Op::Mul:
      return BitsOfX87(x * y);
    case Op::Div:
      return BitsOfX87(x / y);
  }
  return a;
}
#endif

// MPFR at precision 64 with the exponent range and subnormals of the extended format.
class Mpfr {
 public:
  Mpfr() {
    mpfr_set_emin(-16444);
    mpfr_set_emax(16384);
    mpfr_inits2(64, a_, b_, r_, t_, static_cast<mpfr_ptr>(nullptr));
  }
  ~Mpfr() { mpfr_clears(a_, b_, r_, t_, static_cast<mpfr_ptr>(nullptr)); }

  // The rounded result for finite, supported operands whose result is no NaN.
  Bits Compute(Op op, Bits a, Bits b) {
    Set(a_, a);
    Set(b_, b);
    int t = 0;
    switch (op) {
      case Op::Add:
        t = mpfr_add(r_, a_, b_, MPFR_RNDN);
        break;
      case Op::Sub:
        t = mpfr_sub(r_, a_, b_, MPFR_RNDN);
        break;
      case Op::Mul:
        t = mpfr_mul(r_, a_, b_, MPFR_RNDN);
        break;
      case Op::Div:
        t = mpfr_div(r_, a_, b_, MPFR_RNDN);
        break;
    }
    t = mpfr_check_range(r_, t, MPFR_RNDN);
    mpfr_subnormalize(r_, t, MPFR_RNDN);
    return Get(r_);
  }

 private:
  mpfr_t a_, b_, r_, t_;

  static void Set(mpfr_t x, Bits b) {
    const bool negative = b.signExponent & 0x8000;
    const unsigned e = b.signExponent & 0x7FFF;
    if (e == 0x7FFF) {
      mpfr_set_inf(x, negative ? -1 : 1);
      return;
    }
    mpfr_set_uj_2exp(x, b.significand, static_cast<intmax_t>(e == 0 ? 1 : e) - 16383 - 63, MPFR_RNDN);
    if (negative) mpfr_neg(x, x, MPFR_RNDN);
  }
  Bits Get(mpfr_t x) {
    const std::uint16_t sign = mpfr_signbit(x) ? 0x8000 : 0;
    if (mpfr_zero_p(x)) return {sign, 0};
    if (mpfr_inf_p(x)) return {static_cast<std::uint16_t>(sign | 0x7FFF), kInt};
    const long biased = mpfr_get_exp(x) - 1 + 16383;
    mpfr_abs(t_, x, MPFR_RNDN);
    if (biased >= 1) {
      mpfr_mul_2si(t_, t_, 64 - mpfr_get_exp(x), MPFR_RNDN);
      return {static_cast<std::uint16_t>(sign | biased), mpfr_get_uj(t_, MPFR_RNDN)};
    }
    mpfr_mul_2si(t_, t_, 16445, MPFR_RNDN);
    return {sign, mpfr_get_uj(t_, MPFR_RNDN)};
  }
};

TEST(SoftReal, EveryPairOfBoundaryOperandsMatchesTheReferences) {
  Mpfr mpfr;
  int checkedWithMpfr = 0;
  for (const Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div}) {
    for (const Bits& a : kOperands) {
      for (const Bits& b : kOperands) {
        const Bits soft = Of(Soft(op, From(a), From(b)));
        const std::string what = Text(a) + " " + Name(op) + " " + Text(b);
#if VDP_HAVE_X87
        ASSERT_EQ(Text(soft), Text(X87(op, a, b))) << what;
#endif
        // MPFR knows no NaN payloads nor the unsupported encodings: those go by the x87 alone.
        if (IsNaNBits(a) || IsNaNBits(b) || Unsupported(a) || Unsupported(b) || IsNaNBits(soft)) continue;
        ASSERT_EQ(Text(soft), Text(mpfr.Compute(op, a, b))) << what;
        ++checkedWithMpfr;
      }
    }
  }
  EXPECT_GT(checkedWithMpfr, 2800);
}

// The NaN results the x87 gives, spelled out, so that a machine without one checks them too.
TEST(SoftReal, NaNResultsAreTheX87s) {
  const Bits indefinite{0xFFFF, 0xC000000000000000};
  const Bits one{0x3FFF, kInt}, zero{0x0000, 0}, inf{0x7FFF, kInt}, minusInf{0xFFFF, kInt};
  const Bits qSmall{0x7FFF, 0xC000000000000001}, qSmallNegative{0xFFFF, 0xC000000000000001};
  const Bits qLarge{0xFFFF, 0xD000000000000000}, signalling{0xFFFF, 0x8000000000000005};
  const Bits unnormal{0x3FFF, 0x4000000000000000}, pseudoInf{0x7FFF, 0};
  struct Row {
    Op op;
    Bits a, b, expected;
  };
  const Row rows[] = {
      {Op::Sub, inf, inf, indefinite},
      {Op::Add, inf, minusInf, indefinite},
      {Op::Mul, zero, inf, indefinite},
      {Op::Div, zero, zero, indefinite},
      {Op::Div, inf, minusInf, indefinite},
      {Op::Add, one, unnormal, indefinite},
      {Op::Mul, pseudoInf, one, indefinite},
      {Op::Add, qSmall, one, qSmall},
      {Op::Add, signalling, one, {0xFFFF, 0xC000000000000005}},  // quieted
      {Op::Mul, qSmall, qLarge, qLarge},                         // larger significand
      {Op::Div, qLarge, qSmall, qLarge},
      {Op::Sub, qSmallNegative, qSmall, qSmall},  // a tie: the positive
      {Op::Add, qSmall, qSmallNegative, qSmall},
      {Op::Add, signalling, qSmall, qSmall},  // quiet beats signalling
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Text(Of(Soft(r.op, From(r.a), From(r.b)))), Text(r.expected))
        << Text(r.a) << " " << Name(r.op) << " " << Text(r.b);
#if VDP_HAVE_X87
    EXPECT_EQ(Text(X87(r.op, r.a, r.b)), Text(r.expected))
        << "x87: " << Text(r.a) << " " << Name(r.op) << " " << Text(r.b);
#endif
  }
}

TEST(SoftReal, ComparesAndTheIntegerStoreMatchTheX87) {
  struct Store {
    Bits value;
    std::int64_t expected;
  };
  const Store stores[] = {
      {{0x3FFE, kInt}, 0},                       // 0.5: halves go to even
      {{0xBFFF, kInt | (kInt >> 1)}, -2},        // -1.5
      {{0x4000, kInt | (kInt >> 2)}, 2},         // 2.5
      {{0x3FFE, ~std::uint64_t{0}}, 1},          // just below 1
      {{0x403D, ~std::uint64_t{1}}, INT64_MAX},  // 2^63 - 1
      {{0x403D, ~std::uint64_t{0}}, INT64_MIN},  // 2^63 - 1/2 rounds to 2^63
      {{0x403E, kInt}, INT64_MIN},               // 2^63: does not fit
      {{0xC03E, kInt}, INT64_MIN},               // -2^63 fits
      {{0xC03D, ~std::uint64_t{0}}, INT64_MIN},  // -(2^63 - 1/2) rounds to -2^63
      {{0x0000, 1}, 0},
      {{0x7FFF, kInt}, INT64_MIN},
      {{0x7FFF, 0xC000000000000001}, INT64_MIN},
  };
  for (const Store& s : stores) {
    EXPECT_EQ(NearestInt64(From(s.value)), s.expected) << Text(s.value);
#if VDP_HAVE_X87
    long long n;
    asm("fistpll %0" : "=m"(n) : "t"(X87FromBits(s.value)) : "st");
    EXPECT_EQ(n, s.expected) << "x87: " << Text(s.value);
#endif
  }

#if VDP_HAVE_X87
  for (const Bits& a : kOperands) {
    for (const Bits& b : kOperands) {
      const SoftReal x = From(a), y = From(b);
      const volatile long double p = X87FromBits(a), q = X87FromBits(b);
      const std::string what = Text(a) + " ? " + Text(b);
      ASSERT_EQ(x == y, p == q) << what;
      ASSERT_EQ(x < y, p < q) << what;
      ASSERT_EQ(x <= y, p <= q) << what;
      ASSERT_EQ(x > y, p > q) << what;
      ASSERT_EQ(x >= y, p >= q) << what;
      ASSERT_EQ(x != y, p != q) << what;
    }
    EXPECT_EQ(Text(Of(fabs(From(a)))), Text(BitsOfX87(__builtin_fabsl(X87FromBits(a))))) << Text(a);
    EXPECT_EQ(Text(Of(-From(a))), Text(BitsOfX87(-X87FromBits(a)))) << Text(a);
    // The step's integer factors take their own paths: exponent changes and a reciprocal.
    const long double n = X87FromBits(a);
    const SoftReal s = From(a);
    EXPECT_EQ(Text(Of(s / 6)), Text(BitsOfX87(n / 6))) << Text(a);
    EXPECT_EQ(Text(Of(s / 7)), Text(BitsOfX87(n / 7))) << Text(a);
    EXPECT_EQ(Text(Of(s / 2)), Text(BitsOfX87(n / 2))) << Text(a);
    EXPECT_EQ(Text(Of(2 * s)), Text(BitsOfX87(2 * n))) << Text(a);
    EXPECT_EQ(Text(Of(16 * s)), Text(BitsOfX87(16 * n))) << Text(a);
  }
#endif
}

// The shortcuts for the step's integer factors give what the general operations give.
TEST(SoftReal, IntegerFactorsAgreeWithTheGeneralOperations) {
  for (const Bits& a : kOperands) {
    const SoftReal s = From(a);
    for (const int n : {2, 4, 6, 7, 16}) {
      EXPECT_EQ(Text(Of(s / n)), Text(Of(s / SoftReal(n)))) << Text(a) << " / " << n;
      EXPECT_EQ(Text(Of(s * n)), Text(Of(s * SoftReal(n)))) << Text(a) << " * " << n;
      EXPECT_EQ(Text(Of(n * s)), Text(Of(SoftReal(n) * s))) << n << " * " << Text(a);
    }
  }
}

// SoftNormal's results, where it calls them good, are SoftReal's; where an operand or the
// result leaves the common case, the flag says so and stays clear after. Pairs of the
// boundary operands, then random normals near one another (ties, carries, cancellation) and
// far apart.
TEST(SoftNormal, AGoodResultIsSoftRealsAndALeftCaseStaysFlagged) {
  std::vector<Bits> operands = kOperands;
  std::mt19937_64 random(20261226);
  for (int i = 0; i < 400; ++i) {
    const std::uint16_t e = static_cast<std::uint16_t>(i < 300 ? 0x3FFF - 3 + random() % 7 : 1 + random() % 0x7FFE);
    std::uint64_t m = random() | kInt;
    if (i % 4 == 0) m &= ~std::uint64_t{0} << 40;  // trailing zeros: exact results and ties
    operands.push_back({static_cast<std::uint16_t>(e | (random() & 1 ? 0x8000 : 0)), m});
  }
  const SoftNormal bad = SoftReal(Bits{0x0000, 0}.signExponent, 0, 0);
  int good = 0;
  auto check = [&](SoftNormal r, SoftReal expected, const std::string& what) {
    if (!r.Ok()) return;
    ++good;
    ASSERT_EQ(Text(Of(r.Value())), Text(Of(expected))) << what;
  };
  for (const Bits& a : operands) {
    const SoftReal x = From(a);
    for (const Bits& b : operands) {
      const SoftReal y = From(b);
      const std::string what = Text(a) + " with " + Text(b);
      check(SoftNormal(x) + SoftNormal(y), x + y, what + " +");
      check(SoftNormal(x) - SoftNormal(y), x - y, what + " -");
      check(SoftNormal(x) * SoftNormal(y), x * y, what + " *");
    }
    for (const int n : {2, 4, 16}) check(n * SoftNormal(x), n * x, Text(a) + " * n");
    for (const int n : {2, 6, 7}) check(SoftNormal(x) / n, x / n, Text(a) + " / n");
    EXPECT_FALSE((SoftNormal(x) + bad).Ok() || (bad * SoftNormal(x)).Ok() || (bad / 6).Ok() || (2 * bad).Ok());
  }
  // Most random pairs are the common case: the flag is not simply always clear.
  EXPECT_GT(good, static_cast<int>(operands.size() * operands.size()));
  // Each way out of the common case: a zero or subnormal operand, a sum beyond 64 binades, an
  // exact cancellation, overflow and a subnormal result.
  const SoftReal one = From({0x3FFF, kInt}), tiny = From({0x0001, kInt}), huge = From({0x7FFE, kInt});
  EXPECT_FALSE((SoftNormal(one) + SoftNormal(SoftReal(0))).Ok());
  EXPECT_FALSE((SoftNormal(one) * SoftNormal(From({0x0000, 1}))).Ok());
  EXPECT_FALSE((SoftNormal(one) + SoftNormal(From({0x3FBF, kInt}))).Ok());
  EXPECT_FALSE((SoftNormal(one) - SoftNormal(one)).Ok());
  EXPECT_FALSE((SoftNormal(huge) * SoftNormal(SoftReal(2))).Ok() || (SoftNormal(huge) + SoftNormal(huge)).Ok() ||
               (2 * SoftNormal(huge)).Ok());
  EXPECT_FALSE((SoftNormal(tiny) * SoftNormal(From({0x3FFE, kInt}))).Ok() || (SoftNormal(tiny) / 2).Ok() ||
               (SoftNormal(tiny) / 6).Ok());
}

TEST(SoftReal, IntegersConvertExactlyAndTheHostFormatRoundTrips) {
  EXPECT_EQ(Of(SoftReal(0)), (Bits{0x0000, 0}));
  EXPECT_EQ(Of(SoftReal(-1)), (Bits{0xBFFF, kInt}));
  EXPECT_EQ(Of(SoftReal(INT64_MIN)), (Bits{0xC03E, kInt}));
  EXPECT_EQ(Of(SoftReal(INT64_MAX)), (Bits{0x403D, ~std::uint64_t{1}}));
  EXPECT_EQ(Of(SoftReal(UINT64_MAX)), (Bits{0x403E, ~std::uint64_t{0}}));
  EXPECT_EQ(Of(SoftReal(std::uint64_t{10000000000000})), (Bits{0x402A, 0x9184E72A00000000}));
  // Every finite and infinite value widens to the host's long double and comes back unchanged.
  for (const Bits& a : kOperands) {
    if (IsNaNBits(a) || Unsupported(a) || a == Bits{0x0000, kInt}) continue;
    EXPECT_EQ(Text(Of(SoftReal(static_cast<long double>(From(a))))), Text(a));
  }
  // Doubles convert exactly, as through the host's long double: subnormals normalised, NaNs quieted.
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            -2.5,
                            0.1,
                            120,
                            45,
                            DBL_MAX,
                            -DBL_MIN,
                            DBL_TRUE_MIN,
                            -0x1.8p-1060,
                            0x0.fffffffffffffp-1022,
                            HUGE_VAL,
                            -HUGE_VAL,
                            std::bit_cast<double>(0x7FF8000000000001ull),
                            std::bit_cast<double>(0xFFF0000000000123ull)};
  for (const double d : doubles) EXPECT_EQ(Text(Of(SoftReal(d))), Text(Of(SoftReal(static_cast<long double>(d))))) << d;
  char text[64];
  std::snprintf(text, sizeof text, "%.20Le", static_cast<long double>(From({0x0000, 1})));
  EXPECT_STREQ(text, "3.64519953188247460253e-4951");
}

}  // namespace
