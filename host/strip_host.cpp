#include "host/strip_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "instruments/reference_cycle.h"
#include "platform/backend.h"
#include "platform/pacing.h"
#include "platform/palette.h"
#include "platform/platform.h"
#include "platform/png.h"
#include "views/fit.h"
#include "views/plane.h"
#include "views/sweep.h"

namespace strip {

namespace {

constexpr double kTrueCycleDelay = 50;  // ms the strip says "computing..." before it is computed
constexpr double kMeasureSpan = 500;    // ms at least between two measurements of the speed
constexpr double kNoteSpan = 8000;      // ms a note stays
constexpr double kPanelSpan = 40;       // ms at least between two drawings of the time panel
constexpr int kMenuBackground = 2;      // the background colour while the program's menu is open

}  // namespace

Picture::Picture(int width, int height)
    : width_(width), height_(height), pixels_(width * height), shown_(width * height) {}

Picture::Rows Picture::TakeChanged(bool all) {
  if (!valid_) all = true;
  Rows rows{height_, -1};
  for (int row = 0; row < height_; ++row) {
    const std::size_t at = static_cast<std::size_t>(row) * width_;
    if (all || std::memcmp(pixels_.data() + at, shown_.data() + at, width_) != 0) {
      rows.first = std::min(rows.first, row);
      rows.last = row;
    }
  }
  if (!rows.Empty()) {
    shown_ = pixels_;
    valid_ = true;
  }
  return rows;
}

Host::Host() : strip_(kWidth, kHeight), panel_(views::kTimeWidth, views::kTimeHeight) {}

void Host::Open(double (*clockMs)()) {
  clock_ = clockMs;
  // The cycles the instruments count are the time series' marks.
  live_.context = this;
  live_.onCrossing = [](const instruments::Crossing& c, void* context) {
    auto& host = *static_cast<Host*>(context);
    if (host.series_) host.series_->Mark(static_cast<double>(c.t));
  };
  series_.reset();
  views_ = 0;
  ShowViews(views::Requested());
  AttachObserver(this);
  strip_.Forget();
  pointer_ = {};
  buttons_ = 0;
  drawnAt_ = trueCycleDue_ = measured_ = measuredSince_ = 0;
  picking_ = false;
  note_.clear();
}

void Host::Close() {
  DetachObserver(this);
  clock_ = nullptr;
}

void Host::Restart(const ProgramState& s) {
  started_ = s;
  plot_ = {s.K, s.Sx, s.Sy};
  live_.Restart(s);
  if (series_) series_->Restart(s);
}

void Host::ShowViews(views::Set shown) {
  // The time panel and the Lienard plane read the same series of the orbit's points.
  const views::Set seriesViews = views::kTime | views::kLienard;
  if (shown & views::kSweep) views::SweepPool::Shared().Start();
  if ((shown & seriesViews) && !series_) {
    // From the point the orbit has reached, on its clock.
    series_.emplace().Restart(started_);
    series_->Shift(static_cast<double>(live_.Time()));
  } else if (!(shown & seriesViews)) {
    series_.reset();
  }
  views_ = shown;
  panelDrawn_ = false;
  strip_.Forget();
  panel_.Forget();
  drawnAt_ = 0;  // the toggles are shown at the next repaint
}

bool Host::UpdateLayers(bool wait) { return plane_.Update(views_, plot_.K, plot_.Sx, plot_.Sy, wait); }

views::PanelInputs Host::PanelInputs() {
  views::PanelInputs in;
  in.series = series_ ? &*series_ : nullptr;
  in.K = static_cast<double>(plot_.K);
  if (views_ & (views::kLienard | views::kSweep)) in.cycle = instruments::PeekReferenceCycle(plot_.K);
  if (views_ & views::kSweep) {
    views::SweepPool& pool = views::SweepPool::Shared();
    // Without threads one K is computed at each drawing, on the program's time.
    if (!pool.Start()) pool.Advance();
    in.sweep = pool.Done();
    in.sweepTotal = pool.Total();
    in.now.K = in.K;
    const bool complete = live_.Cycles() > 0 && live_.LastCrossing().complete && live_.K() == plot_.K;
    in.now.measured = complete;
    if (complete) in.now.period = static_cast<double>(live_.LastCrossing().last.period);
  }
  return in;
}

Picture::Rows Host::DrawPanel(bool all) {
  if (!PanelShown()) return {};
  // Drawn afresh a few tens of times a second at most: it scrolls smoothly at that, and a
  // drawing reads every point in view.
  const double now = clock_ ? clock_() : 0;
  const std::uint64_t count =
      (series_ ? series_->Count() : 0) + (views_ & views::kSweep ? views::SweepPool::Shared().Done().size() : 0);
  if (all || !panelDrawn_ || (count != panelCount_ && now - panelAt_ >= kPanelSpan)) {
    views::DrawPanels(panel_.Pixels(), views_, PanelInputs());
    panelCount_ = count;
    panelDrawn_ = true;
    panelAt_ = now;
  }
  return panel_.TakeChanged(all);
}

bool Host::TakePointer(const PointerEvent& event, std::uint16_t programButtons) {
  switch (event.kind) {
    case PointerEvent::Move:
      pointer_.over = event.onScreen;
      if (event.onScreen) {
        pointer_.column = event.column;
        pointer_.row = event.row;
      }
      return programButtons == 0 && event.onStrip;
    case PointerEvent::Press:
      if (programButtons != 0 || !event.onStrip) return false;
      buttons_ |= event.button;
      if (event.button == kLeftButton) {
        Press(HitTest(event.x, event.y));
      }
      return true;
    case PointerEvent::Release:
      if (!(buttons_ & event.button)) return false;
      buttons_ &= ~event.button;
      return true;
  }
  return false;
}

void Host::Press(Control control) {
  if (const unsigned view = ViewOf(control)) {
    ShowViews(views_ ^ view);
  } else if (control == Control::Fit || control == Control::ZoomIn || control == Control::ZoomOut) {
    Scale(control);
  } else {
    strip::Press(control, measured_);
  }
  drawnAt_ = 0;  // shown at the next repaint
}

void Host::Scale(Control control) {
  if (CurrentScreen().background == kMenuBackground) {
    Note(std::string(NameOf(control)) + ": close the menu first");
    return;
  }
  views::ScaleChange change;
  if (control == Control::Fit) {
    const double k = static_cast<double>(plot_.K);
    std::optional<instruments::ReferenceCycle> cycle;
    if (k > 0 && k <= instruments::kReferenceMaxK) cycle = instruments::ReferenceCycleFor(plot_.K);
    double xMax = 0, yMax = 0;
    if (cycle && cycle->exists && cycle->points) {
      for (const auto& p : *cycle->points) {
        xMax = std::max(xMax, std::fabs(p.x));
        yMax = std::max(yMax, std::fabs(p.y));
      }
      change = views::Fit(xMax, yMax, "the true cycle");
    } else {
      // The orbit's range since its last start, as the cycle instruments keep it.
      const auto take = [&](const instruments::Cycle& c) {
        for (const Real x : {c.xMin, c.xMax}) xMax = std::max(xMax, std::fabs(static_cast<double>(x)));
        for (const Real y : {c.yMin, c.yMax}) yMax = std::max(yMax, std::fabs(static_cast<double>(y)));
      };
      take(live_.Open());
      if (live_.Cycles() > 0 && live_.LastCrossing().complete) take(live_.LastCrossing().last);
      change = views::Fit(xMax, yMax, "the orbit so far");
    }
  } else {
    change = views::Zoom(plot_.Sx, plot_.Sy, control == Control::ZoomIn ? 2 : 0.5);
  }
  if (change.ok) {
    for (const char key : change.keys) platform::PushKey(static_cast<std::uint8_t>(key));
  }
  Note(change.note);
}

void Host::CursorShown(bool shown) {
  picking_ = shown;
  drawnAt_ = 0;
}

void Host::Note(std::string text) {
  if (!clock_) return;
  note_ = std::move(text);
  noteUntil_ = clock_() + kNoteSpan;
  drawnAt_ = 0;
}

bool Host::Due(double interval) const {
  const double now = clock_();
  return now - drawnAt_ >= interval || (trueCycleDue_ != 0 && now >= trueCycleDue_);
}

void Host::Measure(double now) {
  const std::uint64_t steps = live_.TotalSteps();
  if (measuredSince_ == 0 || steps < measuredSteps_) {
    measuredSince_ = now;
    measuredSteps_ = steps;
  } else if (now - measuredSince_ >= kMeasureSpan) {
    measured_ = static_cast<double>(steps - measuredSteps_) * 1000.0 / (now - measuredSince_);
    measuredSince_ = now;
    measuredSteps_ = steps;
  }
}

void Host::Render() {
  double now = clock_();
  if (trueCycleDue_ != 0 && now >= trueCycleDue_) {
    instruments::ReferenceCycleFor(plot_.K);
    trueCycleDue_ = 0;
    now = clock_();
  }
  drawnAt_ = now;
  Measure(now);
  if (!note_.empty() && now >= noteUntil_) note_.clear();
  strip::Render(strip_.Pixels(), live_, plot_, pointer_, {pacing::Rate(), measured_, pacing::Paused()},
                {picking_, note_, CurrentScreen().background == kMenuBackground}, views_);
  // Without threads the true cycle is computed on the program's time: first the strip shows
  // that it is being computed, then, a few repaints later, the plot stands for it.
  if constexpr (!instruments::kComputedInBackground) {
    if (instruments::PeekReferenceCycle(plot_.K)) {
      trueCycleDue_ = 0;
    } else if (trueCycleDue_ == 0) {
      trueCycleDue_ = now + kTrueCycleDelay;
    }
  }
}

Picture::Rows Host::Draw(bool all) {
  Render();
  return strip_.TakeChanged(all);
}

std::vector<std::uint8_t> Host::ComposeRgb(bool wait, int& height) {
  // The strip shows the true cycle's values too: waited for, the picture does not depend on
  // how long its computation took.
  if (wait) instruments::ReferenceCycleFor(plot_.K);
  Render();
  UpdateLayers(wait);
  const std::size_t screen = static_cast<std::size_t>(ScreenWidth) * ScreenHeight;
  const std::size_t stripPixels = static_cast<std::size_t>(kWidth) * kHeight;
  const bool panelShown = PanelShown();
  if (wait && (views_ & views::kSweep)) {
    // The whole sweep, so that the picture does not depend on how long it took.
    views::SweepPool& pool = views::SweepPool::Shared();
    pool.Start();
    while (pool.Advance()) {
    }
    while (pool.Done().size() < pool.Total()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (wait && (views_ & views::kLienard)) instruments::ReferenceCycleFor(plot_.K);
  const std::size_t panel = panelShown ? static_cast<std::size_t>(views::kTimeWidth) * views::kTimeHeight : 0;
  height = ScreenHeight + kHeight + (panelShown ? views::kTimeHeight : 0);
  std::vector<std::uint8_t> rgb(3 * (screen + stripPixels + panel));
  views::Compose(CurrentScreen(), plane_.Under(), plane_.Over(), rgb.data());
  palette::ToBytes(strip_.Row(0), stripPixels, palette::Standard(), rgb.data() + 3 * screen);
  if (panelShown) {
    DrawPanel(true);
    palette::ToBytes(panel_.Row(0), panel, views::Colors(), rgb.data() + 3 * (screen + stripPixels));
  }
  return rgb;
}

bool Host::WritePicturePng(std::FILE* file, bool wait) {
  int height = 0;
  const std::vector<std::uint8_t> rgb = ComposeRgb(wait, height);
  return WriteRgbPng(file, rgb.data(), ScreenWidth, height);
}

}  // namespace strip
