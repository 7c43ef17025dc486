/*
 * Splits one shared pixel area into side by side slices and has each shown panel draw into its
 * own. Slices follow the order of the loop's list, and both functions go through the same list, so
 * the count matches the slices drawn.
 */
#include "views/panels.h"

#include "views/lienard.h"

namespace views {

int PanelCount(Set shown) {
  int n = 0;
  for (const Set panel : {kTime, kLienard, kSweep}) n += (shown & panel) != 0;
  return n;
}

void DrawPanels(std::uint8_t* area, Set shown, const PanelInputs& in) {
  const int count = PanelCount(shown);
  if (count == 0) return;
  int left = 0, index = 0;
  for (const Set panel : {kTime, kLienard, kSweep}) {
    if (!(shown & panel)) continue;
    ++index;
    // Multiplying before dividing spreads the remainder: a width of 640 and three panels end at
    // 213, 426 and 640, so no columns are left over.
    const int right = kTimeWidth * index / count;  // one past the last column
    // A column of the background between panels keeps them apart.
    const Canvas canvas{area + left, right - left - (index < count ? 1 : 0), kTimeHeight, kTimeWidth};
    if (index < count) Canvas{area + right - 1, 1, kTimeHeight, kTimeWidth}.Fill(kPanelAxis);
    if (panel == kTime) {
      if (in.series) {
        DrawTimeSeries(canvas, *in.series);
      } else {
        canvas.Fill(kPanelBack);
      }
    } else if (panel == kLienard) {
      DrawLienard(canvas, in.K, in.cycle ? &*in.cycle : nullptr, in.series);
    } else {
      DrawSweep(canvas, in.sweep, in.sweepTotal, in.now);
    }
    left = right;
  }
}

}  // namespace views
