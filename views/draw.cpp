/*
 * Draws lines and text by walking their pixels and giving each to Put, which ignores those outside
 * the canvas. Line first cuts a far-reaching line, so the walk stays short.
 */
#include "views/draw.h"

#include <cmath>
#include <cstdlib>

#include "platform/font.h"
#include "platform/line.h"

namespace views {

void Canvas::Line(long long x1, long long y1, long long x2, long long y2, std::uint8_t color) const {
  // Cut to the buffer with a pixel to spare (Liang-Barsky): p·s <= q for s in [0, 1].
  const long long margin = 2;
  if (x1 < -margin || x2 < -margin || y1 < -margin || y2 < -margin || x1 > width + margin || x2 > width + margin ||
      y1 > height + margin || y2 > height + margin) {
    const double dx = static_cast<double>(x2 - x1), dy = static_cast<double>(y2 - y1);
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(x1 + margin), static_cast<double>(width + margin - x1),
                         static_cast<double>(y1 + margin), static_cast<double>(height + margin - y1)};
    double s0 = 0, s1 = 1;
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        // Parallel to this edge and beyond it: no part can show.
        if (q[i] < 0) return;
      } else if (p[i] < 0) {
        // Entering edges raise s0, leaving ones lower s1. With width 50, a level line from x =
        // -100 to 100 gets s0 = 98/200 = 0.49 and s1 = 152/200 = 0.76, so it runs from -2 to 52.
        s0 = std::fmax(s0, q[i] / p[i]);
      } else {
        s1 = std::fmin(s1, q[i] / p[i]);
      }
    }
    if (s0 > s1) return;
    // Both new ends are measured from the old start, kept here because x1 and y1 are overwritten
    // first.
    const double ox = static_cast<double>(x1), oy = static_cast<double>(y1);
    x1 = std::llround(ox + s0 * dx);
    y1 = std::llround(oy + s0 * dy);
    x2 = std::llround(ox + s1 * dx);
    y2 = std::llround(oy + s1 * dy);
  }
  ForEachLinePixel(x1, y1, x2, y2, [&](long long x, long long y) { Put(x, y, color); });
}

void Canvas::Text(int x, int y, std::string_view text, std::uint8_t color) const {
  ForEachGlyphPixel(text, [&](long long dx, int dy, bool lit) {
    if (lit) Put(x + dx, y + dy, color);
  });
}

}  // namespace views
