// The points of the true limit cycle, for drawing it: the orbit traced once around from the
// cycle's downward crossing of y = 0 at x = amplitude, over one period.
#pragma once

#include <vector>

#include "views/views.h"

namespace views {

// In order along the cycle, at every step of the solver and at even fractions of each step
// between, so that consecutive points are close where the cycle turns fast. Empty when K, the
// amplitude or the period is not a finite positive value.
std::vector<PhasePoint> TraceCycle(double K, double amplitude, double period);

}  // namespace views
