// The instrument strip as every backend hosts it: the instruments attached to the main loop,
// the parameters of the plotted orbit as the observer is handed them, the pointer and the
// clicks over the strip, the measured speed, the rows that changed since the backend last
// showed them, and the true cycle's schedule where there are no threads. It hosts the views
// too: the layers over the plot and the time panel below the strip, which the frame
// (frame.h) composes with the screen. A backend turns its events into PointerEvents and puts
// the frame's changed rectangles on its surface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instruments/cycles.h"
#include "instruments/orbit_record.h"
#include "instruments/strip.h"
#include "instruments/true_orbit_jobs.h"
#include "model/observer.h"
#include "views/layers.h"
#include "views/orbit_layer.h"
#include "views/panels.h"
#include "views/time_series.h"

namespace strip {

// Rows of palette indices drawn by shared code and shown beside the program's screen (the
// strip, the time panel); a copy of what was shown tells which rows changed since.
class RowBuffer {
 public:
  RowBuffer(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint8_t* Pixels() { return pixels_.data(); }
  const std::uint8_t* Row(int row) const { return pixels_.data() + row * width_; }

  // Rows first..last; empty when last < first.
  struct Rows {
    int first = 0, last = -1;
    bool Empty() const { return last < first; }
  };
  // The rows that differ from what was shown (all of them when all is set or nothing was shown
  // yet), which count as shown from now on.
  Rows TakeChanged(bool all);
  // Nothing counts as shown: the next TakeChanged returns every row.
  void Forget() { valid_ = false; }

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_, shown_;
  bool valid_ = false;
};

// The bits of the pointer's buttons, as the program's mouse reports them.
constexpr std::uint16_t kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

// A pointer event as a backend reads it off its surface.
struct PointerEvent {
  enum Kind : std::uint8_t { Move, Press, Release } kind = Move;
  std::uint16_t button = 0;           // Press, Release: the button's bit; 0 for one the program has not
  bool onScreen = false;              // over the program's screen,
  std::uint16_t column = 0, row = 0;  // at this screen pixel (clamped to the screen: the program's)
  bool onStrip = false;               // over the strip,
  int x = 0, y = 0;                   // at this strip pixel

  // The buttons the program's mouse holds after the event, from those it held before.
  std::uint16_t ButtonsAfter(std::uint16_t held) const {
    if (kind == Press) return static_cast<std::uint16_t>(held | button);
    if (kind == Release) return static_cast<std::uint16_t>(held & ~button);
    return held;
  }
};

class Host final : private Observer {
 public:
  Host();

  // Attaches the instruments to the main loop and detaches them; clockMs reads the backend's
  // clock in milliseconds.
  void Open(double (*clockMs)());
  void Close();
  bool IsOpen() const { return clock_ != nullptr; }

  // Whether the strip takes a pointer event: the pointer over it, and a click on it with any
  // button together with that button's release. A button held since a press on the screen
  // keeps the pointer the program's (programButtons: the buttons its mouse holds). An event the
  // strip does not take is the program's.
  bool TakePointer(const PointerEvent& event, std::uint16_t programButtons);
  // The pointer left the screen.
  void PointerLeft() { pointer_.over = false; }
  // Carries out a click on a control: the strip's own, or a backend's button for it (a page's
  // button by its name, strip::ControlNamed).
  void Use(Control control);

  // The backend shows the program's cursor or hides it. The program shows it exactly while it
  // waits for the click on a new start point, which the strip then says.
  void CursorShown(bool shown);
  // A line the strip shows for a few seconds in place of the keys' help: where a saved picture
  // went, say.
  void Note(std::string text);

  // Whether the strip is due to be drawn: interval (ms) passed since it was drawn, a control was
  // pressed, or the true cycle it waits for is due.
  bool Due(double interval) const;
  // Draws the strip afresh (after computing the true cycle where that is due) and returns its
  // rows that changed since they were last taken (all when all is set).
  RowBuffer::Rows Draw(bool all);
  const RowBuffer& Strip() const { return strip_; }
  // The backend could not show the rows Draw returned: the next Draw returns all of them.
  void Forget() { strip_.Forget(); }

  // The program's state as the plotted orbit started: the parameters in force.
  const ProgramState& Started() const { return started_; }

  // The views shown: views::Requested() from Open on, then as the strip's toggles set them.
  // The time series starts when it is shown.
  views::Set Views() const { return views_; }
  void ShowViews(views::Set shown);
  // Whether the screen is shown composed with layers (plane.h's ComposedSource over Layers()).
  bool LayersShown() const {
    return (views_ & (views::kCycle | views::kNullclines | views::kField | views::kOrbit | views::kNumbers)) != 0;
  }
  // Brings the layers up to date with the plotted orbit (with wait, the true cycle is waited
  // for); true when they changed: the backend shows the screen afresh.
  bool UpdateLayers(bool wait = false);
  const views::LayerBuffers& Layers() const { return buffers_; }
  // The time panel (view colours, views::Colors), while the time series is shown: drawn
  // afresh when the series moved on since (so not while the plot is paused), at most every
  // few tens of milliseconds, or when all is set; its rows that changed since they were last
  // taken.
  bool PanelShown() const { return (views_ & views::kPanels) != 0; }
  RowBuffer::Rows DrawPanels(bool all);
  const RowBuffer& Panel() const { return panel_; }

  // The picture a window shows as RGB bytes, row by row, ScreenWidth wide: the screen with its
  // layers, the strip below it, then the time panel where it is shown; all drawn afresh, with
  // wait after the true cycle was waited for (the strip and the cycle layer show it). The
  // height is ScreenHeight + kHeight (+ views::kTimeHeight).
  std::vector<std::uint8_t> ComposeRgb(bool wait, int& height);
  // That picture as one RGB PNG; false when writing failed.
  bool WritePicturePng(std::FILE* file, bool wait = false);
  // The plotted orbit since its last start as CSV (instruments/orbit_record.h: at most
  // OrbitRecord::kCapacity points, every stride-th step of a long run), with the true orbit's
  // columns while its view is shown; false when writing failed.
  bool WriteOrbitCsv(std::FILE* file) const { return record_.WriteCsv(file, (views_ & views::kOrbit) != 0); }
  // The same CSV as text, for a backend that hands it on as a download (empty when it failed).
  std::string OrbitCsv() const;

 private:
  void Restart(const ProgramState& s) override;
  // A view that is off costs one test here; the motion and the record a count each.
  void Step(const ProgramState& s) override {
    live_.Step(s);
    motion_.Step(s, live_);
    record_.Step(s, live_);
    if (series_) series_->Step(s);
    if (follower_) {
      plottedX_ = s.X;
      plottedY_ = s.Y;
    }
  }
  void Measure(double now);
  void Render();
  // Fit and zoom: the scales typed through the menu, and the strip's note of it.
  void Scale(Control control);
  views::PanelInputs PanelInputs();

  instruments::CycleInstruments live_;
  MotionWatch motion_;
  instruments::OrbitRecord record_;
  Plot plot_{};
  ProgramState started_{};
  RowBuffer strip_;
  double (*clock_)() = nullptr;
  Pointer pointer_;
  std::uint16_t buttons_ = 0;  // the buttons pressed on the strip, whose releases are its own too
  double drawnAt_ = 0;         // when the strip was drawn last; 0: it is due
  double trueCycleDue_ = 0;    // when the true cycle the strip waits for is computed; 0: none waits
  bool picking_ = false;
  std::string note_;
  double noteUntil_ = 0;
  // Steps per second over the last half second or more, from the instruments' step count.
  double measured_ = 0, measuredSince_ = 0;
  std::uint64_t measuredSteps_ = 0;
  // The views.
  views::Set views_ = 0;
  views::Layers layers_;
  std::optional<views::TimeSeries> series_;
  RowBuffer panel_;
  std::uint64_t panelCount_ = 0;  // the series' count when the panel was drawn,
  double panelAt_ = 0;            // and the time
  bool panelDrawn_ = false;
  // The true orbit, while its view is shown: computed by the follower (in the page's worker
  // where there is one), drawn in its layer over the plane's, at most every few tens of
  // milliseconds.
  bool UpdateOrbit(bool wait, bool planeChanged);
  void WantOrbit();
  std::unique_ptr<instruments::TrueOrbitJobs> follower_;
  Real plottedX_ = 0, plottedY_ = 0;
  views::OrbitLayer orbitLayer_;
  std::vector<instruments::OrbitSample> orbitPoints_;
  std::uint64_t layerOrbit_ = 0;
  double orbitAt_ = 0, markedT_ = -1;
  bool orbitLost_ = false;
  views::LayerBuffers buffers_;
};

}  // namespace strip
