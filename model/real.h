// Real: the one floating type of the model, the panel, the entry field and the plot, in the
// x87 80-bit extended format (64-bit significand, 15-bit exponent): every +, -, *, / is
// rounded once at full precision with gradual underflow. On x86 and x86-64 it is the native
// long double; with VDP_SOFT_REAL (every other target, or by choice) it is SoftReal, the same
// format in software, which gives the same bits.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "model/real_bits.h"

#if VDP_SOFT_REAL

#include <cmath>

#include "model/soft_real.h"

using Real = SoftReal;

constexpr Real RealFromBits(std::uint16_t signExponent, std::uint64_t significand) {
  return Real(signExponent, significand, 0);
}

// NearestInt64(value · scale) for a scale that is a double: the integer nearest R, the product
// of two Reals rounded to 64 bits (the double converts exactly). Where the value is 0 or normal
// in the double's range, the double product p of its nearest double d and the scale decides
// whenever |p| < 2^30 and p is more than 1/2 - 2^-20 from its nearest integer n:
//   |d - v| <= 2^-53 |v|, so |d·s - v·s| <= 2^-53 |v·s| < 2^-21.9 (|v·s| < 2^31 here);
//   |p - d·s| <= 2^-53 |d·s| + 2^-1075 < 2^-21.9 (a subnormal p adds at most 2^-1075);
//   |R - v·s| <= 2^-64 |v·s| + 2^-16446 < 2^-32.
// So |p - R| < 2^-20 and |R - n| < 1/2: n is R's nearest integer, with no tie to break. The
// other cases (an infinite or NaN p fails both tests) take the product of two Reals.
// (The two Reals' product out of line: the plot's loop keeps only the double path inline.)
[[gnu::noinline]] inline std::int64_t NearestInt64OfRealProduct(Real value, double scale) {
  return NearestInt64(value * Real(scale));
}
[[gnu::always_inline]] inline std::int64_t NearestInt64OfProduct(Real value, const double& scale) {
  if (InDoubleRange(value)) {
    const double p = NearestDouble(value) * scale;
    const double n = std::nearbyint(p);
    if (std::fabs(p) < 0x1p30 && std::fabs(p - n) < 0.5 - 0x1p-20) return static_cast<std::int64_t>(n);
  }
  return NearestInt64OfRealProduct(value, scale);
}

#else

#include <cmath>

using Real = long double;

static_assert(std::numeric_limits<Real>::is_iec559 && std::numeric_limits<Real>::digits == 64 &&
                  std::numeric_limits<Real>::max_exponent == 16384 &&
                  std::numeric_limits<Real>::has_denorm == std::denorm_present,
              "Real must be the x87 80-bit extended format: build for x86 or x86-64 with g++ or clang, "
              "or configure with VDP_SOFT_REAL=ON");

// Builds a Real from its sign-and-biased-exponent word and its 64-bit significand
// (explicit integer bit included), so constants given by their bits are exact.
inline Real RealFromBits(std::uint16_t signExponent, std::uint64_t significand) {
  return X87FromBits({signExponent, significand});
}

// |value|, unqualified on both kinds of Real.
using std::fabs;

// The x87 store of a 64-bit integer: nearest, ties to even (the unit's rounding mode
// throughout the program); INT64_MIN (the "integer indefinite") when the value does not fit,
// is infinite or is not a number.
inline std::int64_t NearestInt64(Real value) {
  long long n;
  asm("fistpll %0" : "=m"(n) : "t"(value) : "st");
  return n;
}

// NearestInt64(value · scale) for a scale that is a double: the x87 multiplies by it as a
// memory operand, one rounding as for two Reals, without the 80-bit load of a second Real.
inline std::int64_t NearestInt64OfProduct(Real value, const double& scale) {
  long long n;
  asm("fmull %2\n\tfistpll %0" : "=m"(n) : "t"(value), "m"(scale) : "st");
  return n;
}

#endif

// The two words of a Real, for comparing bit for bit; read from memory by two integer loads.
inline RealBits BitsOf(const Real& value) {
#if VDP_SOFT_REAL
  return {value.SignExponent(), value.Significand()};
#else
  return LoadBits(&value);
#endif
}

// The value as the host's long double, exactly (the x87 format itself, or binary128), for
// the C library's text conversions.
inline long double HostLongDouble(Real value) { return static_cast<long double>(value); }
