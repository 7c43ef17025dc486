// The Lienard plane: the plotted orbit in (x, w), w = y + K (x^3/3 - x), where the system reads
// dx/dt = w - K (x^3/3 - x), dw/dt = -x. The cubic w = K (x^3/3 - x) is where x turns; for
// large K the cycle runs slowly along its outer branches (|x| >= 1) and jumps across between
// them. The panel shows the cubic, the true cycle and the plotted orbit, scaled to the cycle.
#pragma once

#include <cstdint>
#include <optional>

#include "model/reference_solver.h"
#include "views/draw.h"
#include "views/time_series.h"

namespace views {

inline double LienardW(double K, double x, double y) { return y + K * (x * x * x / 3 - x); }

// The panel's mapping of (x, w) to the canvas: the plot's rectangle and the half ranges shown,
// centred on (0, 0).
struct LienardFrame {
  int left, top, right, bottom;  // the plot's pixels, both ends included
  double xHalf, wHalf;
  double Column(double x) const { return left + (right - left) * (x / xHalf + 1) / 2; }
  double Row(double w) const { return top + (bottom - top) * (1 - w / wHalf) / 2; }
  double X(double column) const { return xHalf * (2 * (column - left) / (right - left) - 1); }
  double W(double row) const { return wHalf * (1 - 2 * (row - top) / (bottom - top)); }
};

// The frame for a canvas of this size: scaled to the true cycle where there is one, else to
// the orbit's points kept in the series (null: none), else to |x| <= 2.5.
LienardFrame LienardFrameFor(int width, int height, double K, const instruments::ReferenceCycle* cycle,
                             const TimeSeries* series);

// The panel: the cubic (its slow branches brighter), the true cycle or why there is none, and
// the plotted orbit since its start as far as the series keeps it.
void DrawLienard(const Canvas& canvas, double K, const instruments::ReferenceCycle* cycle, const TimeSeries* series);

}  // namespace views
