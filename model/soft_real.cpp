// The conversions of SoftReal to and from the host's long double: the x87 format itself
// (a copy), or binary128, which holds every 80-bit value exactly.
#include "model/soft_real.h"

#include <cfloat>

#include "model/real_bits.h"

namespace {

constexpr bool kHostIsX87 = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;
constexpr bool kHostIsBinary128 = LDBL_MANT_DIG == 113 && LDBL_MAX_EXP == 16384;
static_assert(kHostIsX87 || kHostIsBinary128,
              "the text conversions need a long double in the x87 format or in binary128");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the long double layout is read as little-endian");

using U128 = SoftReal::U128;

}  // namespace

SoftReal::SoftReal(long double value) {
  if constexpr (kHostIsX87) {
    const RealBits bits = LoadBits(&value);
    m_ = bits.significand;
    se_ = bits.signExponent;
  } else {
    U128 bits;
    std::memcpy(&bits, &value, 16);
    const auto sign = static_cast<std::uint16_t>((bits >> 112) & 0x8000);
    const auto e = static_cast<unsigned>(bits >> 112) & 0x7FFFu;
    const U128 fraction = bits & ((U128{1} << 112) - 1);
    if (e == 0x7FFF) {
      // Infinity, or a NaN with the top 63 bits of its payload (a quiet one stays quiet).
      m_ = kIntegerBit | static_cast<std::uint64_t>(fraction >> 49);
      if (fraction != 0 && (m_ << 1) == 0) m_ |= std::uint64_t{1} << 62;
      se_ = sign | 0x7FFF;
      return;
    }
    // 113 bits with the integer bit at bit 127: rounded once to 64 bits.
    const U128 significand = (e == 0 ? fraction : fraction | (U128{1} << 112)) << 15;
    *this = Round(sign, significand, static_cast<int>(e == 0 ? 1 : e));
  }
}

SoftReal::operator long double() const {
  long double value;
  if constexpr (kHostIsX87) {
    unsigned char bytes[sizeof(long double)] = {};
    StoreBits(bytes, {se_, m_});
    std::memcpy(&value, bytes, sizeof value);
  } else {
    unsigned e = se_ & 0x7FFFu;
    std::uint64_t m = m_;
    if (e == 0 && (m >> 63)) e = 1;  // a pseudo-subnormal is the normal it equals
    if (e != 0 && !(m >> 63)) {      // unnormals and pseudo-NaNs: the indefinite
      e = 0x7FFF;
      m = 0xC000000000000000;
    }
    // Both formats have the same exponent bias; the 63 fraction bits move to the top.
    const U128 bits = (static_cast<U128>((se_ & 0x8000u) | e) << 112) | (static_cast<U128>(m << 1) << 48);
    std::memcpy(&value, &bits, 16);
  }
  return value;
}

// The general cases: every operand and result the common cases leave, and NaN, infinity and
// the encodings the x87 refuses.

// The result from a significand z whose top bit, at bit 127, stands for 2^(e - bias):
// z is normalised, rounded once to 64 bits (or to the subnormal grid below e = 1).
SoftReal SoftReal::Round(std::uint16_t sign, U128 z, int e) {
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

// Every sum; b's sign is already flipped for a difference.
SoftReal SoftReal::AddGeneral(SoftReal a, SoftReal b, std::uint16_t negateB) {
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

SoftReal SoftReal::MulGeneral(SoftReal a, SoftReal b) {
  if (!Ordinary(a) || !Ordinary(b)) [[unlikely]]
    return MulSpecial(a, b);
  int ea = a.se_ & 0x7FFF, eb = b.se_ & 0x7FFF;
  ea += ea == 0;
  eb += eb == 0;
  const std::uint16_t sign = (a.se_ ^ b.se_) & 0x8000;
  return Round(sign, static_cast<U128>(a.m_) * b.m_, ea + eb - static_cast<int>(kBias) + 1);
}

SoftReal SoftReal::Div(SoftReal a, SoftReal b) {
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
SoftReal SoftReal::NaNResult(SoftReal a, SoftReal b) {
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

// b comes with its sign already flipped for a subtraction; a NaN keeps the sign it had.
SoftReal SoftReal::AddSpecial(SoftReal a, SoftReal b, std::uint16_t negateB) {
  if (Unsupported(a) || Unsupported(b)) return Indefinite();
  if (IsNaN(b)) b.se_ ^= negateB;
  if (IsNaN(a) || IsNaN(b)) return NaNResult(a, b);
  if (IsInf(a) && IsInf(b)) return ((a.se_ ^ b.se_) & 0x8000) ? Indefinite() : a;
  return IsInf(a) ? a : b;
}

SoftReal SoftReal::MulSpecial(SoftReal a, SoftReal b) {
  if (Unsupported(a) || Unsupported(b)) return Indefinite();
  if (IsNaN(a) || IsNaN(b)) return NaNResult(a, b);
  const std::uint16_t sign = (a.se_ ^ b.se_) & 0x8000;
  if (IsZero(a) || IsZero(b)) return Indefinite();  // zero times infinity
  return {static_cast<std::uint16_t>(sign | 0x7FFF), kIntegerBit, 0};
}

SoftReal SoftReal::DivSpecial(SoftReal a, SoftReal b) {
  if (Unsupported(a) || Unsupported(b)) return Indefinite();
  if (IsNaN(a) || IsNaN(b)) return NaNResult(a, b);
  const std::uint16_t sign = (a.se_ ^ b.se_) & 0x8000;
  const bool zeroA = IsZero(a), zeroB = IsZero(b), infA = IsInf(a), infB = IsInf(b);
  if ((zeroA && zeroB) || (infA && infB)) return Indefinite();
  if (zeroA || infB) return {sign, 0, 0};
  return {static_cast<std::uint16_t>(sign | 0x7FFF), kIntegerBit, 0};  // by zero, or infinite
}
