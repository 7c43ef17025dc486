// The panels below the strip share one area of kTimeWidth x kTimeHeight: each panel shown
// (time, lienard, sweep, in that order) gets an equal part of its width.
#pragma once

#include <cstdint>
#include <optional>

#include "model/reference_solver.h"
#include "views/sweep.h"
#include "views/time_series.h"
#include "views/views.h"

namespace views {

struct PanelInputs {
  const TimeSeries* series = nullptr;                // the plotted orbit's points; null while none is kept
  double K = 0;                                      // in force
  std::optional<instruments::ReferenceCycle> cycle;  // the true cycle for K, once known
  SweepNow now;
  std::vector<SweepPoint> sweep;  // the sweep's points computed so far,
  std::size_t sweepTotal = 0;     // of so many
};

// The number of panels shown.
int PanelCount(Set shown);
// Draws the panels shown into the area (kTimeWidth * kTimeHeight view colours).
void DrawPanels(std::uint8_t* area, Set shown, const PanelInputs& in);

}  // namespace views
