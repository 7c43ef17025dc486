// The values at the axes' ticks: a layer under the program's pixels, so the numbers show only
// on the screen's background and never cover the axes, the texts or the orbit.
#pragma once

#include <cstdint>
#include <string>

#include "views/plane.h"

namespace views {

// The program's ticks stand every kTickSpacing pixels from the origin along both axes; every
// kTickLabelEvery-th of them on the x axis gets its value (its text is up to 6 glyphs wide),
// every kTickLabelEveryY-th on the y axis (its text is one glyph high).
constexpr int kTickSpacing = 20;
constexpr int kTickLabelEvery = 4;
constexpr int kTickLabelEveryY = 2;

// The value at a tick n ticks from the origin for the scale (pixels per unit), as labelled.
std::string TickLabel(int n, Real scale);

// The labels of the x axis below it, of the y axis left of it.
void DrawNumbers(std::uint8_t* plane, const Mapping& map);

}  // namespace views
