// The views: pictures of the system drawn beside and over the program's screen, never into it.
// Each is a layer a window can show or hide; this names them, reads a list of them, and keeps
// the colours every view draws in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/reference_solver.h"
#include "platform/palette.h"

namespace views {

enum Layer : unsigned {
  kCycle = 1,       // the true limit cycle, over the orbit
  kNullclines = 2,  // dx/dt = 0 and dy/dt = 0, under the plot
  kField = 4,       // the direction field, under the plot
  kTime = 8,        // x(t) and y(t), a panel below the strip
  kOrbit = 16,      // the true orbit from the plotted orbit's start, over the orbit
  kNumbers = 32,    // the values at the axes' ticks, under the plot
  kLienard = 64,    // the orbit in the Lienard plane (x, w), a panel below the strip
  kSweep = 128,     // the true cycle's period and amplitude against K, a panel below the strip
};
using Set = unsigned;
constexpr Set kAll = kCycle | kNullclines | kField | kTime | kOrbit | kNumbers | kLienard | kSweep;
// The views that are panels below the strip; they share its width.
constexpr Set kPanels = kTime | kLienard | kSweep;

// A comma-separated list of cycle, nullclines, field, time, orbit, numbers, lienard, sweep, or
// "all". False, with the message, for an empty list, an empty item or an unknown name.
bool ParseList(std::string_view text, Set& shown, std::string& message);
// The list ParseList reads back as shown: the names of its single views, comma-separated; ""
// for none.
std::string ListOf(Set shown);

// A point of the phase plane, for the curves the views draw: the true cycle's own points.
using PhasePoint = instruments::CyclePoint;

// The layers asked for on the command line, for the host that shows them.
Set& Requested();

// The views' own colours: a buffer of a view holds these indices, 0 where it draws nothing.
// None is one of the screen's 16, so a view's pixel is never taken for the program's.
enum Color : std::uint8_t {
  kClear = 0,
  kFieldLine,   // the direction field's segments: faint
  kFieldHead,   // the end of a segment the flow goes to: a little brighter
  kNullclineX,  // dx/dt = 0
  kNullclineY,  // dy/dt = 0
  kCycleLine,   // the true cycle
  kCycleNote,   // why there is no true cycle
  kPanelBack,   // the time panel's background
  kPanelAxis,   // its axes and zero lines
  kPanelText,   // its labels
  kPanelX,      // x(t)
  kPanelY,      // y(t)
  kPanelMark,   // the section crossings of the orbit
  kOrbitLine,   // the true orbit
  kOrbitPoint,  // the true point at the plotted point's t
  kNumberText,  // the values at the ticks
  kCubic,       // the Lienard plane's cubic w = K (x^3/3 - x), its fast part
  kSlowBranch,  // the cubic's slow branches, |x| >= 1
  kPanelOrbit,  // the plotted orbit in a panel
  kLawSmall,    // the small-K law of the period
  kLawLarge,    // the large-K law of the period
  kPanelNow,    // the K in force, and the plotted orbit's period
  kColorCount
};
// 0xRRGGBB of a view colour.
std::uint32_t ColorRgb(std::uint8_t color);
// Every view colour, by its index.
using ColorTable = std::array<palette::Rgb, kColorCount>;
ColorTable Colors();

}  // namespace views
