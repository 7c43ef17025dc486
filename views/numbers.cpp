#include "views/numbers.h"

#include <cmath>
#include <cstdio>

#include "display/axes.h"
#include "views/draw.h"
#include "views/views.h"

namespace views {

std::string TickLabel(int n, Real scale) {
  const double value = static_cast<double>(Real(n * kTickSpacing) / scale);
  char text[32];
  // Four significant digits tell neighbouring ticks apart at any scale the menu takes.
  std::snprintf(text, sizeof text, "%.4g", value == 0 ? 0.0 : value);
  return text;
}

void DrawNumbers(std::uint8_t* plane, const Mapping& map) {
  const Canvas canvas{plane, kPlaneWidth, kPlaneHeight};
  if (!(std::isfinite(static_cast<double>(map.Sx)) && std::isfinite(static_cast<double>(map.Sy)))) return;
  // x: centred under each labelled tick, clear of the axis and its ticks.
  for (int n = -kOriginColumn / kTickSpacing; n * kTickSpacing < kPlaneWidth - kOriginColumn; ++n) {
    if (n == 0 || n % kTickLabelEvery != 0) continue;
    const std::string label = TickLabel(n, map.Sx);
    const int width = 8 * static_cast<int>(label.size());
    int left = kOriginColumn + n * kTickSpacing - width / 2;
    if (left < 0) left = 0;
    if (left + width > kPlaneWidth) left = kPlaneWidth - width;
    canvas.Text(left, kOriginRow + 4, label, kNumberText);
  }
  // y: right-aligned left of the axis, centred on each labelled tick (rows grow down).
  for (int n = -((kPlaneHeight - kOriginRow) / kTickSpacing); n * kTickSpacing <= kOriginRow; ++n) {
    if (n == 0 || n % kTickLabelEveryY != 0) continue;
    const std::string label = TickLabel(n, map.Sy);
    const int row = kOriginRow - n * kTickSpacing;
    int top = row - 4;
    if (top < 0) top = 0;
    if (top + 8 > kPlaneHeight) top = kPlaneHeight - 8;
    canvas.Text(kOriginColumn - 4 - 8 * static_cast<int>(label.size()), top, label, kNumberText);
  }
}

}  // namespace views
