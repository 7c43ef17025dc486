// Fitting the plot to what it shows, and zooming it: new scales Sx and Sy, as the keys that
// type them into the menu (as the page's link types its settings), so that the program takes
// them as it takes any typed value and restarts the orbit as any visit of the menu does.
#pragma once

#include <optional>
#include <string>

#include "model/real.h"

namespace views {

// The share of the screen's half width and half height the fitted extent fills.
constexpr double kFitFill = 0.9;

// The text of a scale at or just below pixelsPerUnit: three significant digits, written out as
// the entry field takes them, whose value (as the field reads it) is exactly the text's. None
// for a scale that is not finite and positive, or that needs more than the field's 13
// characters.
std::optional<std::string> ScaleText(double pixelsPerUnit);

// A change of the scales: the menu's keys for it (a whole visit: open, type, close) and what
// the strip says of it.
struct ScaleChange {
  bool ok = false;
  std::string keys;
  std::string note;
};

// Scales that show |x| <= xMax and |y| <= yMax on kFitFill of the screen, from what: the true
// cycle, or the orbit so far.
ScaleChange Fit(double xMax, double yMax, const std::string& what);
// Both scales times factor (2: zoom in, 0.5: zoom out), each typed as exactly the product
// where the field can type it, else as ScaleText of it.
ScaleChange Zoom(Real Sx, Real Sy, double factor);

}  // namespace views
