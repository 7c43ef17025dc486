// Real: the one floating type of the model, the panel and the entry field.
// It must be the x87 80-bit extended format (64-bit significand, 15-bit exponent),
// so that every +, -, *, / is rounded once at full precision with gradual underflow.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

using Real = long double;

static_assert(std::numeric_limits<Real>::is_iec559 && std::numeric_limits<Real>::digits == 64 &&
                  std::numeric_limits<Real>::max_exponent == 16384 &&
                  std::numeric_limits<Real>::has_denorm == std::denorm_present,
              "Real must be the x87 80-bit extended format: build for x86 or x86-64 with g++ or clang");

// Builds a Real from its sign-and-biased-exponent word and its 64-bit significand
// (explicit integer bit included), so constants given by their bits are exact.
inline Real RealFromBits(std::uint16_t signExponent, std::uint64_t significand) {
  unsigned char bytes[sizeof(Real)] = {};
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  Real value;
  std::memcpy(&value, bytes, sizeof(Real));
  return value;
}

// The two words of a Real, for comparing bit for bit.
struct RealBits {
  std::uint16_t signExponent;
  std::uint64_t significand;
  bool operator==(const RealBits&) const = default;
};

inline RealBits BitsOf(Real value) {
  unsigned char bytes[sizeof(Real)];
  std::memcpy(bytes, &value, sizeof(Real));
  RealBits bits{};
  std::memcpy(&bits.significand, bytes, 8);
  std::memcpy(&bits.signExponent, bytes + 8, 2);
  return bits;
}
