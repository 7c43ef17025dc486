// The screen mapping of the plot: a phase point (x, y) is drawn at column
// kOriginColumn + N(Sx·x), row kOriginRow − N(Sy·y), N the nearest integer, halves to even.
// The main loop and every picture drawn over the plot share it, so that they agree pixel for
// pixel.
#pragma once

#include <climits>
#include <cstdint>

#include "display/axes.h"
#include "model/real.h"

// Every plotted point is light red.
constexpr int kPointColor = 12;

// N: the nearest integer, halves to even, when it fits a signed 32-bit value. The x87 store
// of an integer rounds in the unit's rounding mode, which is to nearest with ties to even
// throughout the program; a value it cannot hold (too large, infinite, NaN) comes out as the
// "integer indefinite" INT64_MIN and is rejected with the rest of the out-of-range values.
// A C++ cast would truncate and switch the rounding mode twice for every point.
inline bool Fits(std::int64_t n, std::int32_t& out) {
  if (n < INT32_MIN || n > INT32_MAX) return false;
  out = static_cast<std::int32_t>(n);
  return true;
}

// The column and row of N(Sx·x), N(Sy·y), or false for a point without a pixel: one whose
// N(Sx·x) or N(Sy·y) does not fit 32 bits, or that falls off the screen. Formed in 64 bits,
// where they cannot overflow.
inline bool PixelOf(std::int64_t sx, std::int64_t sy, int& column, int& row) {
  std::int32_t nx, ny;
  if (!Fits(sx, nx) || !Fits(sy, ny)) return false;
  const long long c = static_cast<long long>(nx) + kOriginColumn;
  const long long r = kOriginRow - static_cast<long long>(ny);
  if (static_cast<unsigned long long>(c) > 639 || static_cast<unsigned long long>(r) > 479) return false;
  column = static_cast<int>(c);
  row = static_cast<int>(r);
  return true;
}

// The same mapping without the screen's bounds, for pictures that clip lines themselves: the
// column and row of (x, y) for the scales, false when N(Sx·x) or N(Sy·y) does not fit 32 bits.
inline bool ScreenPoint(Real Sx, Real Sy, Real x, Real y, long long& column, long long& row) {
  std::int32_t nx, ny;
  if (!Fits(NearestInt64(Sx * x), nx) || !Fits(NearestInt64(Sy * y), ny)) return false;
  column = static_cast<long long>(nx) + kOriginColumn;
  row = kOriginRow - static_cast<long long>(ny);
  return true;
}
