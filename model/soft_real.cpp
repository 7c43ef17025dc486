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
