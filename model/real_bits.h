// The two words of an 80-bit x87 value, and their copy in and out of its 10 bytes in memory.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>

// The sign-and-biased-exponent word and the 64-bit significand with its explicit integer bit:
// the whole value, for comparing bit for bit and for building a value from its bits.
struct RealBits {
  std::uint16_t signExponent;
  std::uint64_t significand;
  bool operator==(const RealBits&) const = default;
  auto operator<=>(const RealBits&) const = default;
};

// The bits of the 10 bytes at value (an x87 value as it lies in memory, little-endian): an
// 8-byte and a 2-byte load, exactly the bytes the x87 stored. A wider load of a value just
// stored by the x87 cannot take it from the store buffer and waits for the store to retire.
inline RealBits LoadBits(const void* value) {
  RealBits bits;
  std::memcpy(&bits.significand, value, 8);
  std::memcpy(&bits.signExponent, static_cast<const unsigned char*>(value) + 8, 2);
  return bits;
}

// Writes the 10 bytes of bits to value, with the same two stores.
inline void StoreBits(void* value, RealBits bits) {
  std::memcpy(value, &bits.significand, 8);
  std::memcpy(static_cast<unsigned char*>(value) + 8, &bits.signExponent, 2);
}

#if defined(__x86_64__) || defined(__i386__)
// The hardware's long double from its bits and taken apart again: for the tools and tests
// that hold the software Real against the x87.
inline long double X87FromBits(RealBits bits) {
  unsigned char bytes[sizeof(long double)] = {};
  StoreBits(bytes, bits);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

inline RealBits BitsOfX87(long double v) { return LoadBits(&v); }
#endif
