// SoftReal: the x87 80-bit extended format in software, for machines whose long double is
// something else. Sign, 15-bit biased exponent, 64-bit significand with the explicit integer
// bit; +, -, *, / rounded once to nearest with ties to even at 64 bits, gradual underflow,
// overflow to infinity, and NaN results as the x87 gives them. Every operation is meant to
// give the bits the x87 gives, so that a run here and a run on the x87 agree to the bit.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

class SoftReal {
 public:
  using U128 = unsigned __int128;

  SoftReal() = default;
  // From the sign-and-exponent word and the significand, as they are (RealFromBits); the
  // third argument keeps this apart from the conversions.
  constexpr SoftReal(std::uint16_t signExponent, std::uint64_t significand, int) : m_(significand), se_(signExponent) {}

  // Integers convert exactly: every 64-bit integer fits the significand.
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  constexpr SoftReal(T value) {
    const bool negative = value < 0;
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (negative) magnitude = 0 - magnitude;
    if (magnitude == 0) {
      m_ = 0;
      se_ = 0;
      return;
    }
    const int shift = __builtin_clzll(magnitude);
    m_ = magnitude << shift;
    se_ = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (kBias + 63 - shift));
  }

  // The host's long double, rounded once to 64 bits (exact where the host is the x87 or
  // binary128 holds it exactly). Tests and the text conversions use it; the program's
  // constants are built from their bits instead.
  SoftReal(long double value);
  // A double, exactly, from its bits (what the x87's load of a double gives): the plot
  // multiplies by its scales as doubles, and a trip through a software long double would cost
  // more than the product.
  constexpr SoftReal(double value) {
    const std::uint64_t bits = __builtin_bit_cast(std::uint64_t, value);
    const auto sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000);
    const unsigned e = (bits >> 52) & 0x7FF;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (e == 0x7FF) {  // infinity, or a NaN, quieted
      m_ = kIntegerBit | (fraction << 11) | (fraction != 0 ? std::uint64_t{1} << 62 : 0);
      se_ = sign | 0x7FFF;
    } else if (e != 0) {
      m_ = kIntegerBit | (fraction << 11);
      se_ = static_cast<std::uint16_t>(sign | (e - 1023 + kBias));
    } else if (fraction == 0) {
      m_ = 0;
      se_ = sign;
    } else {  // a subnormal: fraction · 2^-1074, normalised
      const int shift = __builtin_clzll(fraction);
      m_ = fraction << shift;
      se_ = static_cast<std::uint16_t>(sign | (kBias - 1011 - shift));
    }
  }

  // The value widened exactly to the host's long double (x87 extended or binary128).
  explicit operator long double() const;
  explicit operator double() const { return static_cast<double>(static_cast<long double>(*this)); }

  constexpr std::uint16_t SignExponent() const { return se_; }
  constexpr std::uint64_t Significand() const { return m_; }

  [[gnu::always_inline]] friend SoftReal operator+(SoftReal a, SoftReal b) { return Add(a, b, 0); }
  [[gnu::always_inline]] friend SoftReal operator-(SoftReal a, SoftReal b) { return Add(a, b, 0x8000); }
  [[gnu::always_inline]] friend SoftReal operator*(SoftReal a, SoftReal b) { return Mul(a, b); }
  [[gnu::always_inline]] friend SoftReal operator/(SoftReal a, SoftReal b) {
    return Unpack(DivSlow(a.m_, a.se_, b.m_, b.se_));
  }
  friend constexpr SoftReal operator-(SoftReal a) { return {static_cast<std::uint16_t>(a.se_ ^ 0x8000), a.m_, 0}; }

  // A product or quotient by a power of two is an exponent change while the result stays
  // normal; the step's factors 2, 4 and 16 are constants, so the test folds away. Only an
  // int takes these (a template, so that no floating operand converts to int on the way).
  template <typename Int, std::enable_if_t<std::is_same_v<Int, int>, int> = 0>
  [[gnu::always_inline]] friend SoftReal operator*(SoftReal a, Int n) {
    const auto slow = [=] { return Mul(a, SoftReal(n)); };
    if (n > 0 && (n & (n - 1)) == 0)
      return ScaleCommon(a.m_, a.se_, __builtin_ctz(static_cast<unsigned>(n)), Made{}, slow);
    return slow();
  }
  template <typename Int, std::enable_if_t<std::is_same_v<Int, int>, int> = 0>
  [[gnu::always_inline]] friend SoftReal operator*(Int n, SoftReal a) {
    return a * n;
  }
  template <typename Int, std::enable_if_t<std::is_same_v<Int, int>, int> = 0>
  [[gnu::always_inline]] friend SoftReal operator/(SoftReal a, Int n) {
    const auto slow = [=] { return Unpack(DivSlow(a.m_, a.se_, SoftReal(n).m_, SoftReal(n).se_)); };
    if (n > 0 && (n & (n - 1)) == 0)
      return ScaleCommon(a.m_, a.se_, -__builtin_ctz(static_cast<unsigned>(n)), Made{}, slow);
    if (n > 0 && n < 0x10000) return DivBySmall(a, n);
    return slow();
  }

  SoftReal& operator+=(SoftReal b) { return *this = *this + b; }
  SoftReal& operator-=(SoftReal b) { return *this = *this - b; }
  SoftReal& operator*=(SoftReal b) { return *this = *this * b; }
  SoftReal& operator/=(SoftReal b) { return *this = *this / b; }

  // Compares as the x87 does: a NaN or an unsupported encoding is unordered with everything.
  friend bool operator==(SoftReal a, SoftReal b) { return Compare(a, b) == 0; }
  friend bool operator<(SoftReal a, SoftReal b) { return Compare(a, b) == -1; }
  friend bool operator>(SoftReal a, SoftReal b) { return Compare(b, a) == -1; }
  friend bool operator<=(SoftReal a, SoftReal b) {
    const int c = Compare(a, b);
    return c == -1 || c == 0;
  }
  friend bool operator>=(SoftReal a, SoftReal b) { return b <= a; }

  friend constexpr SoftReal fabs(SoftReal a) { return {static_cast<std::uint16_t>(a.se_ & 0x7FFF), a.m_, 0}; }

  // The x87 store of a 64-bit integer: nearest, ties to even; INT64_MIN (the "integer
  // indefinite") when the value does not fit, is infinite or is not a number.
  friend std::int64_t NearestInt64(SoftReal a) {
    const unsigned e = a.se_ & 0x7FFFu;
    if (!Ordinary(a) || e >= kBias + 63) return INT64_MIN;
    const unsigned shift = kBias + 63 - (e == 0 ? 1 : e);  // at least 1
    if (shift > 64) return 0;
    const std::uint64_t q = shift == 64 ? 0 : a.m_ >> shift;
    const std::uint64_t rest = shift == 64 ? a.m_ : a.m_ << (64 - shift);
    const std::uint64_t half = std::uint64_t{1} << 63;
    const std::uint64_t n = q + (rest > half || (rest == half && (q & 1)));
    if (n >= half) return INT64_MIN;  // 2^63 or more; -2^63 is INT64_MIN as well
    return (a.se_ & 0x8000) ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
  }

  static constexpr unsigned kBias = 16383;
  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  // The x87's default NaN, "real indefinite": negative, quiet, no payload.
  static constexpr SoftReal Indefinite() { return {0xFFFF, 0xC000000000000000, 0}; }

 private:
  friend class SoftNormal;

  std::uint64_t m_;
  std::uint16_t se_;

  // A finite value in a supported encoding: zero, subnormal, pseudo-subnormal or normal.
  static constexpr bool Ordinary(SoftReal a) {
    const unsigned e = a.se_ & 0x7FFFu;
    return e != 0x7FFF && (e == 0 || (a.m_ >> 63));
  }

  // The result from a significand z whose top bit, at bit 127, stands for 2^(e - bias):
  // z is normalised, rounded once to 64 bits (or to the subnormal grid below e = 1).
  static SoftReal Round(std::uint16_t sign, U128 z, int e);

  // A normalised significand hi (top bit set) with the bits below it in lo, for exponent e in
  // the normal range: rounded to nearest even; a carry out of the top moves to the exponent.
  [[gnu::always_inline]] static SoftReal RoundNormal(std::uint16_t sign, std::uint64_t hi, std::uint64_t lo, int e) {
    hi += (lo > kIntegerBit) | ((lo == kIntegerBit) & hi);
    const bool carry = hi == 0;
    hi |= static_cast<std::uint64_t>(carry) << 63;
    e += carry;
    if (e >= 0x7FFF) [[unlikely]]
      return {static_cast<std::uint16_t>(sign | 0x7FFF), kIntegerBit, 0};
    return {static_cast<std::uint16_t>(sign | e), hi, 0};
  }

  // The calls from the fast paths to the general code pass the operands' words and take the
  // result as one 128-bit integer. Where structures travel through memory (wasm), the fast
  // path's values then stay out of it.
  static constexpr U128 Pack(SoftReal r) { return (static_cast<U128>(r.se_) << 64) | r.m_; }
  static constexpr SoftReal Unpack(U128 p) {
    return {static_cast<std::uint16_t>(p >> 64), static_cast<std::uint64_t>(p), 0};
  }
  [[gnu::noinline]] static U128 AddSlow(std::uint64_t ma, unsigned sa, std::uint64_t mb, unsigned sb,
                                        unsigned negateB) {
    return Pack(AddGeneral(Make(sa, ma), Make(sb, mb), static_cast<std::uint16_t>(negateB)));
  }
  [[gnu::noinline]] static U128 MulSlow(std::uint64_t ma, unsigned sa, std::uint64_t mb, unsigned sb) {
    return Pack(MulGeneral(Make(sa, ma), Make(sb, mb)));
  }
  [[gnu::noinline]] static U128 DivSlow(std::uint64_t ma, unsigned sa, std::uint64_t mb, unsigned sb) {
    return Pack(Div(Make(sa, ma), Make(sb, mb)));
  }
  static constexpr SoftReal Make(unsigned se, std::uint64_t m) { return {static_cast<std::uint16_t>(se), m, 0}; }

  // hi rounded to nearest even by the bits below it in lo: adding 2^63 - 1, plus one where hi
  // is odd, carries out of lo exactly when the result rounds up. A carry out of hi (hi was all
  // ones) is left to the caller, which sees hi == 0.
  [[gnu::always_inline]] static std::uint64_t RoundedUp(std::uint64_t hi, std::uint64_t lo) {
    std::uint64_t unused;
    return hi + __builtin_add_overflow(lo, (kIntegerBit - 1) + (hi & 1), &unused);
  }

  // The 128-bit product of two significands. Where 128-bit multiplies are library calls
  // (wasm), four 32-bit products are faster.
  [[gnu::always_inline]] static void Multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo) {
#if defined(__wasm__)
    // Each partial sum below stays under 2^64: (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1.
    const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t t = a1 * b0 + (p00 >> 32);
    const std::uint64_t u = a0 * b1 + (t & 0xFFFFFFFF);
    lo = (u << 32) | (p00 & 0xFFFFFFFF);
    hi = a1 * b1 + (t >> 32) + (u >> 32);
#else
    const U128 p = static_cast<U128>(a) * b;
    hi = static_cast<std::uint64_t>(p >> 64);
    lo = static_cast<std::uint64_t>(p);
#endif
  }

  // A normal operand: exponent neither 0 nor all ones, integer bit set.
  static constexpr bool Normal(unsigned e, std::uint64_t m) { return e - 1u < 0x7FFEu && (m >> 63); }

  // The common cases below give their result as made(signExponent, significand), and leave
  // every other case to failed(): SoftReal calls its general code there, SoftNormal flags it.

  // The common case of a product or quotient by 2^k: a normal operand and a normal result,
  // whose exponent alone moves by k.
  template <class Made, class Failed>
  [[gnu::always_inline]] static auto ScaleCommon(std::uint64_t m, unsigned se, int k, Made made, Failed failed) {
    const unsigned e = se & 0x7FFFu;
    const bool common = Normal(e, m) & (static_cast<unsigned>(static_cast<int>(e) + k - 1) < 0x7FFEu);
    return common ? made(static_cast<unsigned>(static_cast<int>(se) + k), m) : failed();
  }

  // The common case of a sum, b's sign already flipped for a difference: two normal operands
  // less than 64 binades apart and a normal result. Its branches follow the order of the
  // operands and the kind of sum, which stay the same from one call of a line to the next.
  template <class Made, class Failed>
  [[gnu::always_inline]] static auto AddCommon(std::uint64_t ma, unsigned sa, std::uint64_t mb, unsigned sb, Made made,
                                               Failed failed) {
    const unsigned ea = sa & 0x7FFFu, eb = sb & 0x7FFFu;
    if (ea < eb || (ea == eb && ma < mb)) return AddOrdered(mb, sb, ma, sa, made, failed);
    return AddOrdered(ma, sa, mb, sb, made, failed);
  }
  // The sum of the larger magnitude (big, its sign-and-exponent word seBig) and the smaller.
  template <class Made, class Failed>
  [[gnu::always_inline]] static auto AddOrdered(std::uint64_t big, unsigned seBig, std::uint64_t small,
                                                unsigned seSmall, Made made, Failed failed) {
    const unsigned d = (seBig & 0x7FFFu) - (seSmall & 0x7FFFu);
    int e = static_cast<int>(seBig & 0x7FFFu);
    const unsigned sign = seBig & 0x8000u;
    if (d >= 64) [[unlikely]]
      return failed();
    const std::uint64_t yhi = small >> d, ylo = (small << 1) << (63 - d);
    std::uint64_t hi;
    if (!((seBig ^ seSmall) & 0x8000)) {
      hi = big + yhi;
      if (hi >= big) {
        // The rounding from the bits shifted out and the sum's last bit, big's and yhi's
        // together, beside the sum itself.
        hi += (ylo > kIntegerBit) | ((ylo == kIntegerBit) & (big ^ yhi));
      } else {  // one binade up
        const std::uint64_t lo = (ylo >> 1) | (ylo & 1) | (hi << 63);
        hi = RoundedUp((hi >> 1) | kIntegerBit, lo);
        ++e;
      }
    } else {
      std::uint64_t lo = 0 - ylo;
      hi = big - yhi - (ylo != 0);
      if (!(hi >> 63)) {
        if (hi == 0) [[unlikely]]
          return failed();
        const int shift = __builtin_clzll(hi);  // cancellation: 1 to 63 bits
        hi = (hi << shift) | ((lo >> 1) >> (63 - shift));
        lo <<= shift;
        e -= shift;
      }
      hi = RoundedUp(hi, lo);
    }
    if (static_cast<unsigned>(e - 1) >= 0x7FFEu || hi == 0) [[unlikely]]
      return failed();
    return made(sign | static_cast<unsigned>(e), hi);
  }

  // SoftReal's result of a common case.
  struct Made {
    SoftReal operator()(unsigned se, std::uint64_t m) const { return Make(se, m); }
  };

  // Two normal operands and a normal result take the common case; the rest the general code.
  [[gnu::always_inline]] static SoftReal Add(SoftReal a, SoftReal b, std::uint16_t negateB) {
    b.se_ ^= negateB;
    const auto slow = [=] { return Unpack(AddSlow(a.m_, a.se_, b.m_, b.se_, negateB)); };
    if (!Normal(a.se_ & 0x7FFFu, a.m_) || !Normal(b.se_ & 0x7FFFu, b.m_)) [[unlikely]]
      return slow();
    return AddCommon(a.m_, a.se_, b.m_, b.se_, Made{}, slow);
  }

  // Every sum; b's sign is already flipped for a difference.
  [[gnu::noinline]] static SoftReal AddGeneral(SoftReal a, SoftReal b, std::uint16_t negateB);

  // The common case of a product, two normal operands and a normal result: one 64 x 64-bit
  // product, a shift by one where its top bit is clear, and the rounding.
  template <class Made, class Failed>
  [[gnu::always_inline]] static auto MulCommon(std::uint64_t ma, unsigned sa, std::uint64_t mb, unsigned sb, Made made,
                                               Failed failed) {
    std::uint64_t hi, lo;
    Multiply(ma, mb, hi, lo);
    // Both roundings at once, as it stands and shifted by one, the top bit choosing: the shift
    // then leaves the path from the product to the result.
    const unsigned shift = static_cast<unsigned>(hi >> 63) ^ 1u;
    const std::uint64_t asIs = RoundedUp(hi, lo), shifted = RoundedUp((hi << 1) | (lo >> 63), lo << 1);
    const int e = static_cast<int>((sa & 0x7FFFu) + (sb & 0x7FFFu) - shift) - static_cast<int>(kBias) + 1;
    hi = shift ? shifted : asIs;
    if (static_cast<unsigned>(e - 1) >= 0x7FFEu || hi == 0) [[unlikely]]
      return failed();
    return made(((sa ^ sb) & 0x8000u) | static_cast<unsigned>(e), hi);
  }

  [[gnu::always_inline]] static SoftReal Mul(SoftReal a, SoftReal b) {
    const auto slow = [=] { return Unpack(MulSlow(a.m_, a.se_, b.m_, b.se_)); };
    if (!Normal(a.se_ & 0x7FFFu, a.m_) || !Normal(b.se_ & 0x7FFFu, b.m_)) [[unlikely]]
      return slow();
    return MulCommon(a.m_, a.se_, b.m_, b.se_, Made{}, slow);
  }

  [[gnu::noinline]] static SoftReal MulGeneral(SoftReal a, SoftReal b);

  // A quotient by n = 2^k * odd, 1 < odd < 2^16 (the step's 6 and 7), of a normal operand with
  // a normal result: the 64-bit integer quotient m / odd, with a constant divisor, leaves 1 to
  // 16 bits to fill from the remainder. An odd divisor never gives a tie, so the rounding
  // needs only the last remainder.
  template <class Made, class Failed>
  [[gnu::always_inline]] static auto DivBySmallCommon(std::uint64_t m, unsigned se, int n, Made made, Failed failed) {
    const int k = __builtin_ctz(static_cast<unsigned>(n));
    const std::uint32_t odd = static_cast<std::uint32_t>(n) >> k;
    const std::uint64_t q = m / odd;
    const std::uint32_t r = static_cast<std::uint32_t>(m - q * odd);
    // q >= 2^63 / odd, so t <= 16; the masks keep a caller's other operands defined.
    const int t = __builtin_clzll(q | 1) & 31;
    const std::uint32_t rest = r << t, f = rest / odd;
    const std::uint64_t quotient = (q << t) | f;
    // Rounds up when the remainder is above half the divisor. The sum cannot carry out:
    // quotient = floor(m 2^t / odd) < 2^64, and a carry would need m 2^t / odd > 2^64 - 1/2.
    // But m 2^t and odd 2^64 are both multiples of 2^t, so m 2^t <= odd 2^64 - 2^t; and
    // 2^(63-t) <= q < 2^64 / odd gives odd < 2^(t+1), so m 2^t / odd <= 2^64 - 2^t / odd
    // < 2^64 - 1/2.
    const std::uint64_t rounded = quotient + (2 * (rest - f * odd) > odd);
    const int e = static_cast<int>(se & 0x7FFFu) - t - k;
    if (e < 1) [[unlikely]]
      return failed();
    return made((se & 0x8000u) | static_cast<unsigned>(e), rounded);
  }

  [[gnu::always_inline]] static SoftReal DivBySmall(SoftReal a, int n) {
    const std::uint32_t odd = static_cast<std::uint32_t>(n) >> __builtin_ctz(static_cast<unsigned>(n));
    const auto slow = [=] { return Unpack(DivSlow(a.m_, a.se_, SoftReal(n).m_, SoftReal(n).se_)); };
    if (odd == 1 || !Normal(a.se_ & 0x7FFFu, a.m_)) [[unlikely]]
      return slow();
    return DivBySmallCommon(a.m_, a.se_, n, Made{}, slow);
  }

  [[gnu::noinline]] static SoftReal Div(SoftReal a, SoftReal b);

  // NaN operands: the larger significand wins (a positive one on a tie), quieted.
  static SoftReal NaNResult(SoftReal a, SoftReal b);
  static constexpr bool IsNaN(SoftReal a) { return (a.se_ & 0x7FFF) == 0x7FFF && (a.m_ >> 63) && (a.m_ << 1) != 0; }
  static constexpr bool IsInf(SoftReal a) { return (a.se_ & 0x7FFF) == 0x7FFF && a.m_ == kIntegerBit; }
  // Unnormals, pseudo-infinities and pseudo-NaNs: the x87 refuses them as operands.
  static constexpr bool Unsupported(SoftReal a) {
    const unsigned e = a.se_ & 0x7FFFu;
    return e != 0 && !(a.m_ >> 63);
  }
  static constexpr bool IsZero(SoftReal a) { return (a.se_ & 0x7FFF) == 0 && a.m_ == 0; }

  // b comes with its sign already flipped for a subtraction; a NaN keeps the sign it had.
  [[gnu::noinline]] static SoftReal AddSpecial(SoftReal a, SoftReal b, std::uint16_t negateB);
  [[gnu::noinline]] static SoftReal MulSpecial(SoftReal a, SoftReal b);
  [[gnu::noinline]] static SoftReal DivSpecial(SoftReal a, SoftReal b);

  // -1, 0, 1 as a is below, equal to or above b; 2 when unordered.
  static int Compare(SoftReal a, SoftReal b) {
    const bool orderedA = !Unsupported(a) && !IsNaN(a), orderedB = !Unsupported(b) && !IsNaN(b);
    if (!orderedA || !orderedB) [[unlikely]]
      return 2;
    const U128 ka = Magnitude(a), kb = Magnitude(b);
    const bool na = a.se_ & 0x8000, nb = b.se_ & 0x8000;
    if (ka == 0 && kb == 0) return 0;
    if (na != nb) return na ? -1 : 1;
    if (ka == kb) return 0;
    return (ka < kb) != na ? -1 : 1;
  }
  // Orders magnitudes; a pseudo-subnormal sits with the normals of exponent 1 it equals.
  static constexpr U128 Magnitude(SoftReal a) {
    unsigned e = a.se_ & 0x7FFFu;
    if (a.m_ == 0 && e == 0) return 0;
    e += e == 0;
    return (static_cast<U128>(e) << 64) | a.m_;
  }
};

// Whether a value is 0 or normal within the double's normal range (biased exponents 0x3C01 to
// 0x43FE): where NearestDouble is the nearest double.
inline bool InDoubleRange(SoftReal v) {
  const unsigned e = v.SignExponent() & 0x7FFFu;
  return (e - 0x3C01u < 0x7FEu && (v.Significand() >> 63)) || (e == 0 && v.Significand() == 0);
}

// The double nearest a value InDoubleRange, ties to even: the top 53 bits of the significand, rounded by the
// 11 below them; a carry out of the top moves into the exponent field by itself. Other values
// give some double, which a caller's guards discard.
inline double NearestDouble(SoftReal v) {
  const std::uint64_t m = v.Significand();
  const std::uint64_t e = v.SignExponent() & 0x7FFFu;
  std::uint64_t top = m >> 11;
  const std::uint64_t rest = m & 0x7FF;
  top += (rest > 0x400) | ((rest == 0x400) & top & 1);
  const std::uint64_t magnitude =
      m == 0 ? 0 : ((e - (SoftReal::kBias - 1023)) << 52) + (top - (std::uint64_t{1} << 52));
  const std::uint64_t bits = (static_cast<std::uint64_t>(v.SignExponent() >> 15) << 63) | magnitude;
  return __builtin_bit_cast(double, bits);
}

template <>
class std::numeric_limits<SoftReal> {
 public:
  static constexpr bool is_specialized = true;
  static constexpr int digits = 64;
  static constexpr int max_exponent = 16384;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr SoftReal max() { return {0x7FFE, 0xFFFFFFFFFFFFFFFF, 0}; }
  static constexpr SoftReal lowest() { return {0xFFFE, 0xFFFFFFFFFFFFFFFF, 0}; }
  static constexpr SoftReal min() { return {0x0001, SoftReal::kIntegerBit, 0}; }
  static constexpr SoftReal denorm_min() { return {0x0000, 1, 0}; }
  static constexpr SoftReal infinity() { return {0x7FFF, SoftReal::kIntegerBit, 0}; }
  static constexpr SoftReal quiet_NaN() { return {0x7FFF, 0xC000000000000000, 0}; }
};
