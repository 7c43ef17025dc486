// The views drawn over the phase plane: the direction field, the nullclines and the true
// cycle, each into a 640x480 buffer of view colours (views.h) through the plot's own screen
// mapping, and their composition with a copy of the program's screen.
//
// The order is fixed. The field, then the nullclines, lie under the program's pixels: they
// show only where the screen shows its background, so the axes, the texts and the orbit stay
// on top and the orbit stays the brightest thing. The true cycle lies over the orbit (and the
// background), under the frame, the texts and the panel: it is the line the orbit is read
// against, so it is drawn whole, and what remains of the orbit's red beside it is exactly
// where the plotted orbit is off the true one; the menu stays readable over it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "display/screen_map.h"
#include "model/real.h"
#include "platform/platform.h"
#include "views/views.h"

namespace views {

constexpr int kPlaneWidth = ScreenWidth;
constexpr int kPlaneHeight = ScreenHeight;
constexpr int kPlanePixels = kPlaneWidth * kPlaneHeight;

// The scales of the screen mapping, as the program's state holds them.
struct Mapping {
  Real Sx, Sy;
};

// Unit segments of (dx/dt, dy/dt), as the screen shows the direction, on a grid of the visible
// plane through the origin; the end the flow goes to in the brighter colour.
void DrawField(std::uint8_t* plane, Real K, const Mapping& map);

// dx/dt = 0 on y = 0, and dy/dt = 0 on y = x / (K (1 − x²)): every pixel the curve passes
// through under the mapping, its three pieces apart, nothing drawn across x = ±1. K = 0 has
// x = 0 for dy/dt = 0.
void DrawNullclines(std::uint8_t* plane, Real K, const Mapping& map);

// The closed curve through the points, in order, the last joined to the first.
void DrawCycle(std::uint8_t* plane, std::span<const PhasePoint> points, const Mapping& map);
// In place of the cycle where it does not exist: the reason, at the bottom left of the plot.
void DrawCycleAbsent(std::uint8_t* plane, std::string_view reason);

// The screen with the layers over it, as RGB bytes (kPlanePixels * 3): under's pixels where
// the screen shows its background, over's where it shows its background or the orbit. Either
// may be null.
void Compose(const Screen& screen, const std::uint8_t* under, const std::uint8_t* over, std::uint8_t* rgb);

// What Compose shows at one pixel: the screen's colour index (0..15), or kComposedView plus
// the view colour of the layer above or below it (0: none there). Every backend composes
// through this, with a table of the 16 shown colours followed by the view colours.
constexpr int kComposedView = 16;
constexpr int kComposedColors = kComposedView + kColorCount;
using ComposedTable = std::array<palette::Rgb, kComposedColors>;
// The table ComposedSource's indices point into: the screen's colours as shown, then the view
// colours.
ComposedTable ComposedColors(const palette::Table& shown);
inline int ComposedSource(std::uint8_t index, std::uint8_t under, std::uint8_t over) {
  if (over && (index == 0 || index == kPointColor)) return kComposedView + over;
  if (under && index == 0) return kComposedView + under;
  return index & 15;
}

}  // namespace views
