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
  SoftReal(double value) : SoftReal(static_cast<long double>(value)) {}

  // The value widened exactly to the host's long double (x87 extended or binary128).
  explicit operator long double() const;
  explicit operator double() const { return static_cast<double>(static_cast<long double>(*this)); }

  constexpr std::uint16_t SignExponent() const { return se_; }
  constexpr std::uint64_t Significand() const { return m_; }

  [[gnu::always_inline]] friend SoftReal operator+(SoftReal a, SoftReal b) { return Add(a, b, 0); }
  [[gnu::always_inline]] friend SoftReal operator-(SoftReal a, SoftReal b) { return Add(a, b, 0x8000); }
  [[gnu::always_inline]] friend SoftReal operator*(SoftReal a, SoftReal b) { return Mul(a, b); }
  [[gnu::always_inline]] friend SoftReal operator/(SoftReal a, SoftReal b) { return Div(a, b); }
  friend constexpr SoftReal operator-(SoftReal a) { return {static_cast<std::uint16_t>(a.se_ ^ 0x8000), a.m_, 0}; }

  // A product or quotient by a power of two is an exponent change while the result stays
  // normal; the step's factors 2, 4 and 16 are constants, so the test folds away. Only an
  // int takes these (a template, so that no floating operand converts to int on the way).
  template <typename Int, std::enable_if_t<std::is_same_v<Int, int>, int> = 0>
  [[gnu::always_inline]] friend SoftReal operator*(SoftReal a, Int n) {
    if (n > 0 && (n & (n - 1)) == 0) {
      const int k = __builtin_ctz(static_cast<unsigned>(n));
      const unsigned e = a.se_ & 0x7FFFu;
      if (e - 1u < 0x7FFEu - static_cast<unsigned>(k) && (a.m_ >> 63))
        return {static_cast<std::uint16_t>(a.se_ + k), a.m_, 0};
    }
    return Mul(a, SoftReal(n));
  }
  template <typename Int, std::enable_if_t<std::is_same_v<Int, int>, int> = 0>
  [[gnu::always_inline]] friend SoftReal operator*(Int n, SoftReal a) {
    return a * n;
  }
  template <typename Int, std::enable_if_t<std::is_same_v<Int, int>, int> = 0>
  [[gnu::always_inline]] friend SoftReal operator/(SoftReal a, Int n) {
    if (n > 0 && (n & (n - 1)) == 0) {
      const int k = __builtin_ctz(static_cast<unsigned>(n));
      const unsigned e = a.se_ & 0x7FFFu;
      if (e > static_cast<unsigned>(k) && e < 0x7FFFu && (a.m_ >> 63))
        return {static_cast<std::uint16_t>(a.se_ - k), a.m_, 0};
    }
    if (n > 0) {
      // The step's 6 and 7: the divisor and its reciprocal are constants.
      const SoftReal d(n);
      const U128 v = ~U128{0} / d.m_ - (U128{1} << 64);
      return DivByReciprocal(a, 0, d.se_ & 0x7FFF, d.m_, static_cast<std::uint64_t>(v));
    }
    return Div(a, SoftReal(n));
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
  std::uint64_t m_;
  std::uint16_t se_;

  // A finite value in a supported encoding: zero, subnormal, pseudo-subnormal or normal.
  static constexpr bool Ordinary(SoftReal a) {
    const unsigned e = a.se_ & 0x7FFFu;
    return e != 0x7FFF && (e == 0 || (a.m_ >> 63));
  }

  // The result from a significand z whose top bit, at bit 127, stands for 2^(e - bias):
  // z is normalised, rounded once to 64 bits (or to the subnormal grid below e = 1).
  static SoftReal Round(std::uint16_t sign, U128 z, int e) {
    if (z == 0) return {sign, 0, 0};
    const std::uint64_t high = static_cast<std::uint64_t>(z >> 64);
    const int shift = high ? __builtin_clzll(high) : 64 + __builtin_clzll(static_cast<std::uint64_t>(z));
    z <<= shift;
    e -= shift;
    if (e < 1) [[unlikely]] {
      const int right = 1 - e;  // onto the subnormal grid, keeping a sticky bit
      z = right >= 128 ? U128{1} : (z >> right) | U128{(z << (128 - right)) != 0};
      e = 0;
    }
    std::uint64_t m = static_cast<std::uint64_t>(z >> 64);
    const std::uint64_t rest = static_cast<std::uint64_t>(z);
    const std::uint64_t half = kIntegerBit;
    if (rest > half || (rest == half && (m & 1))) {
      if (++m == 0) {
        m = kIntegerBit;
        ++e;
      } else if (e == 0 && (m >> 63)) {
        e = 1;  // rounded up from the largest subnormal to the smallest normal
      }
    }
    if (e >= 0x7FFF) return {static_cast<std::uint16_t>(sign | 0x7FFF), kIntegerBit, 0};
    return {static_cast<std::uint16_t>(sign | e), m, 0};
  }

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

  // The common case of a sum: two normal operands less than 64 binades apart and a normal
  // result, without data-dependent branches where the outcome is a coin toss.
  [[gnu::always_inline]] static SoftReal Add(SoftReal a, SoftReal b, std::uint16_t negateB) {
    b.se_ ^= negateB;
    const unsigned ea = a.se_ & 0x7FFFu, eb = b.se_ & 0x7FFFu;
    const bool normal = (ea - 1u < 0x7FFEu) & (eb - 1u < 0x7FFEu) & ((a.m_ & b.m_) >> 63);
    if (!normal) [[unlikely]]
      return AddGeneral(a, b, negateB);
    const bool swap = ea < eb || (ea == eb && a.m_ < b.m_);
    const std::uint64_t ma = swap ? b.m_ : a.m_, mb = swap ? a.m_ : b.m_;
    const unsigned d = swap ? eb - ea : ea - eb;
    int e = static_cast<int>(swap ? eb : ea);
    const std::uint16_t sign = (swap ? b.se_ : a.se_) & 0x8000;
    if (d >= 64) [[unlikely]]
      return AddGeneral(a, b, negateB);
    const std::uint64_t yhi = mb >> d, ylo = (mb << 1) << (63 - d);
    if (!((a.se_ ^ b.se_) & 0x8000)) {
      std::uint64_t hi = ma + yhi, lo = ylo;
      const bool carry = hi < ma;  // one binade up
      lo = carry ? (lo >> 1) | (lo & 1) | (hi << 63) : lo;
      hi = carry ? (hi >> 1) | kIntegerBit : hi;
      return RoundNormal(sign, hi, lo, e + carry);
    }
    std::uint64_t lo = 0 - ylo;
    std::uint64_t hi = ma - yhi - (ylo != 0);
    if (!(hi >> 63)) {
      if (hi == 0) [[unlikely]]
        return AddGeneral(a, b, negateB);
      const int shift = __builtin_clzll(hi);  // cancellation: 1 to 63 bits
      hi = (hi << shift) | (lo >> (64 - shift));
      lo <<= shift;
      e -= shift;
      if (e < 1) [[unlikely]]
        return AddGeneral(a, b, negateB);
    }
    return RoundNormal(sign, hi, lo, e);
  }

  // Every sum; b's sign is already flipped for a difference.
  [[gnu::noinline]] static SoftReal AddGeneral(SoftReal a, SoftReal b, std::uint16_t negateB) {
    if (!Ordinary(a) || !Ordinary(b)) [[unlikely]]
      return AddSpecial(a, b, negateB);
    int ea = a.se_ & 0x7FFF, eb = b.se_ & 0x7FFF;
    ea += ea == 0;
    eb += eb == 0;
    if (ea < eb || (ea == eb && a.m_ < b.m_)) {
      const SoftReal t = a;
      a = b;
      b = t;
      const int te = ea;
      ea = eb;
      eb = te;
    }
    const std::uint16_t sa = a.se_ & 0x8000, sb = b.se_ & 0x8000;
    const std::uint64_t ma = a.m_, mb = b.m_;
    // b's significand shifted right by d into yhi:ylo; beyond 128 bits only a sticky bit.
    const unsigned d = static_cast<unsigned>(ea - eb);
    std::uint64_t yhi, ylo;
    if (d == 0) {
      yhi = mb;
      ylo = 0;
    } else if (d < 64) {
      yhi = mb >> d;
      ylo = mb << (64 - d);
    } else if (d == 64) {
      yhi = 0;
      ylo = mb;
    } else if (d < 128) {
      yhi = 0;
      ylo = (mb >> (d - 64)) | ((mb << (128 - d)) != 0);
    } else {
      yhi = 0;
      ylo = mb != 0;
    }
    if (sa == sb) {
      std::uint64_t hi = ma + yhi, lo = ylo;
      if (hi < ma) {  // carry: one more binade
        lo = (lo >> 1) | (lo & 1) | (hi << 63);
        hi = (hi >> 1) | kIntegerBit;
        return RoundNormal(sa, hi, lo, ea + 1);
      }
      if (!(hi >> 63)) return {sa, hi, 0};  // two subnormals (or zeros) with a subnormal sum: exact
      return RoundNormal(sa, hi, lo, ea);
    }
    const std::uint64_t lo = 0 - ylo;
    const std::uint64_t hi = ma - yhi - (ylo != 0);
    if (hi >> 63) [[likely]]
      return RoundNormal(sa, hi, lo, ea);
    if ((hi | lo) == 0) return {0, 0, 0};  // exact cancellation: +0
    return Round(sa, (static_cast<U128>(hi) << 64) | lo, ea);
  }

  [[gnu::always_inline]] static SoftReal Mul(SoftReal a, SoftReal b) {
    const unsigned ea = a.se_ & 0x7FFFu, eb = b.se_ & 0x7FFFu;
    const bool normal = (ea - 1u < 0x7FFEu) & (eb - 1u < 0x7FFEu) & ((a.m_ & b.m_) >> 63);
    if (!normal) [[unlikely]]
      return MulGeneral(a, b);
    // Two normal significands: the product's top bit is bit 127 or bit 126.
    const std::uint16_t sign = (a.se_ ^ b.se_) & 0x8000;
    const U128 p = static_cast<U128>(a.m_) * b.m_;
    std::uint64_t hi = static_cast<std::uint64_t>(p >> 64), lo = static_cast<std::uint64_t>(p);
    const unsigned shift = !(hi >> 63);
    hi = (hi << shift) | ((lo >> 63) & shift);
    lo <<= shift;
    const int e = static_cast<int>(ea + eb - shift) - static_cast<int>(kBias) + 1;
    if (e < 1) [[unlikely]]
      return MulGeneral(a, b);
    return RoundNormal(sign, hi, lo, e);
  }

  [[gnu::noinline]] static SoftReal MulGeneral(SoftReal a, SoftReal b) {
    if (!Ordinary(a) || !Ordinary(b)) [[unlikely]]
      return MulSpecial(a, b);
    int ea = a.se_ & 0x7FFF, eb = b.se_ & 0x7FFF;
    ea += ea == 0;
    eb += eb == 0;
    const std::uint16_t sign = (a.se_ ^ b.se_) & 0x8000;
    return Round(sign, static_cast<U128>(a.m_) * b.m_, ea + eb - static_cast<int>(kBias) + 1);
  }

  // A quotient by a normal divisor mb whose reciprocal v = floor((2^128 - 1) / mb) - 2^64 is
  // known (a constant for a constant divisor): two products and at most two corrections give
  // the exact 64-bit quotient and remainder (division by invariant integers).
  [[gnu::always_inline]] static SoftReal DivByReciprocal(SoftReal a, std::uint16_t signB, int eb, std::uint64_t mb,
                                                         std::uint64_t v) {
    const unsigned ea = a.se_ & 0x7FFFu;
    if (!((ea - 1u < 0x7FFEu) & (a.m_ >> 63))) [[unlikely]]
      return Div(a, SoftReal(static_cast<std::uint16_t>(signB | eb), mb, 0));
    const std::uint64_t ma = a.m_;
    const bool atLeast = ma >= mb;
    const std::uint64_t u1 = atLeast ? ma >> 1 : ma, u0 = atLeast ? ma << 63 : 0;
    U128 t = static_cast<U128>(v) * u1;
    t += (static_cast<U128>(u1) << 64) | u0;
    std::uint64_t q = static_cast<std::uint64_t>(t >> 64) + 1;
    std::uint64_t r = u0 - q * mb;
    if (r > static_cast<std::uint64_t>(t)) {
      --q;
      r += mb;
    }
    if (r >= mb) [[unlikely]] {
      ++q;
      r -= mb;
    }
    std::uint64_t low = 0;
    if (r != 0) {
      const std::uint64_t other = mb - r;
      low = r > other ? kIntegerBit | 1 : r == other ? kIntegerBit : 1;
    }
    const std::uint16_t sign = (a.se_ ^ signB) & 0x8000;
    const int e = static_cast<int>(ea) - eb + static_cast<int>(kBias) - (atLeast ? 0 : 1);
    if (e >= 1 && e < 0x7FFF) [[likely]]
      return RoundNormal(sign, q, low, e);
    return Round(sign, (static_cast<U128>(q) << 64) | low, e);
  }

  static SoftReal Div(SoftReal a, SoftReal b) {
    if (!Ordinary(a) || !Ordinary(b) || b.m_ == 0 || a.m_ == 0) [[unlikely]]
      return DivSpecial(a, b);
    int ea = a.se_ & 0x7FFF, eb = b.se_ & 0x7FFF;
    ea += ea == 0;
    eb += eb == 0;
    std::uint64_t ma = a.m_, mb = b.m_;
    if (!(ma >> 63)) [[unlikely]] {
      const int s = __builtin_clzll(ma);
      ma <<= s;
      ea -= s;
    }
    if (!(mb >> 63)) [[unlikely]] {
      const int s = __builtin_clzll(mb);
      mb <<= s;
      eb -= s;
    }
    const std::uint16_t sign = (a.se_ ^ b.se_) & 0x8000;
    // A 64-bit quotient with its top bit set, and the remainder for the rounding.
    const bool atLeast = ma >= mb;
    const U128 n = static_cast<U128>(ma) << (atLeast ? 63 : 64);
    const std::uint64_t q = static_cast<std::uint64_t>(n / mb);
    const std::uint64_t r = static_cast<std::uint64_t>(n - static_cast<U128>(q) * mb);
    // The fraction r/mb below the quotient, kept as below, at or above one half.
    std::uint64_t low = 0;
    if (r != 0) {
      const std::uint64_t other = mb - r;  // r > other  <=>  2r > mb
      low = r > other ? kIntegerBit | 1 : r == other ? kIntegerBit : 1;
    }
    const int e = ea - eb + static_cast<int>(kBias) - (atLeast ? 0 : 1);
    if (e >= 1) [[likely]]
      return RoundNormal(sign, q, low, e);
    return Round(sign, (static_cast<U128>(q) << 64) | low, e);
  }

  // NaN operands: the larger significand wins (a positive one on a tie), quieted.
  static SoftReal NaNResult(SoftReal a, SoftReal b) {
    const bool nanA = IsNaN(a), nanB = IsNaN(b);
    SoftReal r = a;
    if (nanA && nanB) {
      if (b.m_ > a.m_ || (b.m_ == a.m_ && !(b.se_ & 0x8000))) r = b;
    } else if (nanB) {
      r = b;
    }
    r.m_ |= std::uint64_t{1} << 62;
    return r;
  }
  static constexpr bool IsNaN(SoftReal a) { return (a.se_ & 0x7FFF) == 0x7FFF && (a.m_ >> 63) && (a.m_ << 1) != 0; }
  static constexpr bool IsInf(SoftReal a) { return (a.se_ & 0x7FFF) == 0x7FFF && a.m_ == kIntegerBit; }
  // Unnormals, pseudo-infinities and pseudo-NaNs: the x87 refuses them as operands.
  static constexpr bool Unsupported(SoftReal a) {
    const unsigned e = a.se_ & 0x7FFFu;
    return e != 0 && !(a.m_ >> 63);
  }
  static constexpr bool IsZero(SoftReal a) { return (a.se_ & 0x7FFF) == 0 && a.m_ == 0; }

  // b comes with its sign already flipped for a subtraction; a NaN keeps the sign it had.
  [[gnu::noinline]] static SoftReal AddSpecial(SoftReal a, SoftReal b, std::uint16_t negateB) {
    if (Unsupported(a) || Unsupported(b)) return Indefinite();
    if (IsNaN(b)) b.se_ ^= negateB;
    if (IsNaN(a) || IsNaN(b)) return NaNResult(a, b);
    if (IsInf(a) && IsInf(b)) return ((a.se_ ^ b.se_) & 0x8000) ? Indefinite() : a;
    return IsInf(a) ? a : b;
  }
  [[gnu::noinline]] static SoftReal MulSpecial(SoftReal a, SoftReal b) {
    if (Unsupported(a) || Unsupported(b)) return Indefinite();
    if (IsNaN(a) || IsNaN(b)) return NaNResult(a, b);
    const std::uint16_t sign = (a.se_ ^ b.se_) & 0x8000;
    if (IsZero(a) || IsZero(b)) return Indefinite();  // zero times infinity
    return {static_cast<std::uint16_t>(sign | 0x7FFF), kIntegerBit, 0};
  }
  [[gnu::noinline]] static SoftReal DivSpecial(SoftReal a, SoftReal b) {
    if (Unsupported(a) || Unsupported(b)) return Indefinite();
    if (IsNaN(a) || IsNaN(b)) return NaNResult(a, b);
    const std::uint16_t sign = (a.se_ ^ b.se_) & 0x8000;
    const bool zeroA = IsZero(a), zeroB = IsZero(b), infA = IsInf(a), infB = IsInf(b);
    if ((zeroA && zeroB) || (infA && infB)) return Indefinite();
    if (zeroA || infB) return {sign, 0, 0};
    return {static_cast<std::uint16_t>(sign | 0x7FFF), kIntegerBit, 0};  // by zero, or infinite
  }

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
