// The instrument strip: what a window shows below the program's screen, drawn into a buffer of
// its own (palette indices of the standard colours, the screen's 8x8 font), never into the
// screen. It reads the cycle instruments, the true cycle and the parameters of the plotted orbit.
#pragma once

#include <cstdint>
#include <string>

#include "instruments/cycles.h"
#include "instruments/truth_lines.h"

namespace strip {

constexpr int kWidth = 640;
constexpr int kHeight = 106;

// The parameters of the plotted orbit, as the observer was handed them at its start.
struct Plot {
  Real K, Sx, Sy;
};

// The plot's speed as the host keeps it.
struct Speed {
  double target = 0;    // accepted steps per second; 0: as fast as the machine goes
  double measured = 0;  // steps per second lately, 0 when not known
  bool paused = false;
};

// The pointer over the program's screen, in screen pixels.
struct Pointer {
  bool over = false;
  int column = 0, row = 0;
};

// What the program waits for, and what the host has to say, in place of the keys' help.
struct Status {
  bool picking = false;  // the program waits for the click on a new start point
  std::string note;      // e.g. where a saved picture went; empty: none
  bool menu = false;     // the program's menu is open: the strip gives its legend in English
};

// What the host has for the lines below the views: the plotted orbit's recent motion (null:
// none) and the true orbit's line (empty while its view is off).
struct Truth {
  const MotionWatch* motion = nullptr;
  std::string orbit;
};

enum class Control {
  None,
  Pause,
  Halve,
  Double,
  Full,
  ViewCycle,
  ViewNullclines,
  ViewField,
  ViewTime,
  ViewOrbit,
  FullScreen,
  Fit,
  ZoomIn,
  ZoomOut,
  ViewNumbers,
  ViewLienard,
  ViewSweep
};

// A set of controls, one bit each.
using Controls = unsigned;
constexpr Controls Bit(Control control) { return 1u << static_cast<unsigned>(control); }
// The views' toggles, which the host maps to its layers.
constexpr Controls kViewToggles = Bit(Control::ViewCycle) | Bit(Control::ViewNullclines) | Bit(Control::ViewField) |
                                  Bit(Control::ViewTime) | Bit(Control::ViewOrbit) | Bit(Control::ViewNumbers) |
                                  Bit(Control::ViewLienard) | Bit(Control::ViewSweep);

// Every control by the name a page's own button for it carries (data-control) and the label
// it shows, in the order the page lays them out.
struct NamedControl {
  Control control;
  const char* name;
  const char* label;  // UTF-8
};
inline constexpr NamedControl kNamedControls[] = {{Control::Pause, "pause", "pause"},
                                                  {Control::Halve, "half", "\u00BD"},
                                                  {Control::Double, "double", "\u00D72"},
                                                  {Control::Full, "full", "full"},
                                                  {Control::ViewCycle, "cycle", "cycle"},
                                                  {Control::ViewNullclines, "nullclines", "nullclines"},
                                                  {Control::ViewField, "field", "field"},
                                                  {Control::ViewTime, "time", "x(t)"},
                                                  {Control::ViewOrbit, "orbit", "orbit"},
                                                  {Control::FullScreen, "fullscreen", "full screen"},
                                                  {Control::Fit, "fit", "fit"},
                                                  {Control::ZoomIn, "zoom-in", "zoom in"},
                                                  {Control::ZoomOut, "zoom-out", "zoom out"},
                                                  {Control::ViewNumbers, "numbers", "numbers"},
                                                  {Control::ViewLienard, "lienard", "Li\u00E9nard"},
                                                  {Control::ViewSweep, "sweep", "T(K)"}};
// The name of a control ("" for None), and the control of a name (None for an unknown one).
const char* NameOf(Control control);
Control ControlNamed(const char* name);

// Draws the whole strip into pixels (kWidth * kHeight, row by row); on: the views' toggles
// drawn on.
void Render(std::uint8_t* pixels, const instruments::CycleInstruments& live, const Plot& plot, const Pointer& pointer,
            const Speed& speed, const Status& status = {}, Controls on = 0, const Truth& truth = {});

// The control under strip pixel (x, y), if any.
Control HitTest(int x, int y);
// Carries out a click on a control: pause or go on, halve or double the speed (from the
// measured rate, in steps per second, while the plot runs at full speed), back to full speed,
// or make the window full screen or not. A view's toggle, fit and zoom are the host's.
void Press(Control control, double measured);

}  // namespace strip
