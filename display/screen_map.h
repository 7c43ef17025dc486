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

// Whether n, a product already rounded by NearestInt64 (model/real.h: INT64_MIN for a value
// it cannot hold), fits a signed 32-bit value, which is then stored in out.
inline bool Fits(std::int64_t n, std::int32_t& out) {
  if (n < INT32_MIN || n > INT32_MAX) return false;
  out = static_cast<std::int32_t>(n);
  return true;
}

// The column and row of a point from its rounded products nx = N(Sx·x), ny = N(Sy·y), or false
// for a point without a pixel: one whose product does not fit 32 bits, or that falls off the
// screen. Formed in 64 bits, where they cannot overflow.
inline bool PixelOf(std::int64_t productX, std::int64_t productY, int& column, int& row) {
  std::int32_t nx, ny;
  if (!Fits(productX, nx) || !Fits(productY, ny)) return false;
  const long long c = static_cast<long long>(nx) + kOriginColumn;
  const long long r = kOriginRow - static_cast<long long>(ny);
  if (static_cast<unsigned long long>(c) >= ScreenWidth || static_cast<unsigned long long>(r) >= ScreenHeight) return false;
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
