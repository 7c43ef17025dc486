// Bresenham's line, shared by the screen's DrawLine and every picture drawn beside the screen,
// so that a line between two pixels is the same set of pixels wherever it is drawn.
#pragma once

#include <cstdlib>

// Calls put(x, y) for each pixel of the line from (x1, y1) to (x2, y2), both ends included, in
// order from the first end.
template <class Put>
void ForEachLinePixel(long long x1, long long y1, long long x2, long long y2, Put put) {
  const long long dx = std::llabs(x2 - x1), dy = -std::llabs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  long long err = dx + dy;
  for (;;) {
    put(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}
