// The two words of an 80-bit x87 value (sign and biased exponent; 64-bit significand with its
// integer bit), and on x86 the hardware's long double made from them and taken apart again:
// for the tools and tests that hold the software Real against the x87.
#pragma once

#include <cstdint>
#include <cstring>

struct X87Words {
  std::uint16_t se;
  std::uint64_t m;
  bool operator==(const X87Words&) const = default;
};

#if defined(__x86_64__) || defined(__i386__)
inline long double X87FromWords(X87Words b) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &b.m, 8);
  std::memcpy(bytes + 8, &b.se, 2);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

inline X87Words WordsOfX87(long double v) {
  X87Words b{};
  std::memcpy(&b.m, &v, 8);
  std::memcpy(&b.se, reinterpret_cast<unsigned char*>(&v) + 8, 2);
  return b;
}
#endif
