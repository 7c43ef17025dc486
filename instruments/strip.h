// The instrument strip: what a window shows below the program's screen, drawn into a buffer of
// its own (palette indices of the standard colours, the screen's 8x8 font), never into the
// screen. It reads the cycle instruments, the true cycle and the parameters of the plotted orbit.
#pragma once

#include <cstdint>
#include <string>

#include "instruments/cycles.h"

namespace strip {

constexpr int kWidth = 640;
constexpr int kHeight = 76;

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
  FullScreen,
  Fit,
  ZoomIn,
  ZoomOut,
  ViewNumbers,
  ViewLienard,
  ViewSweep
};
// The plain name of a control, as a page's own buttons call it: "fit", "zoom-in", "zoom-out",
// "numbers", "lienard", "sweep", ...; and the control of a name (None for an unknown one).
const char* NameOf(Control control);
Control ControlNamed(const char* name);

// The view (views::Layer) a control shows and hides; 0 for a control of something else.
unsigned ViewOf(Control control);

// Draws the whole strip into pixels (kWidth * kHeight, row by row); shownViews: the views
// (views::Set) whose toggles are drawn on.
void Render(std::uint8_t* pixels, const instruments::CycleInstruments& live, const Plot& plot, const Pointer& pointer,
            const Speed& speed, const Status& status = {}, unsigned shownViews = 0);

// The control under strip pixel (x, y), if any.
Control HitTest(int x, int y);
// Carries out a click on a control: pause or go on, halve or double the speed (from the
// measured rate, in steps per second, while the plot runs at full speed), back to full speed,
// or make the window full screen or not. A view's toggle, fit and zoom are the host's.
void Press(Control control, double measured);

}  // namespace strip
