#include "host/strip_host.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "instruments/reference_cycle.h"
#include "platform/pacing.h"
#include "platform/palette.h"
#include "platform/platform.h"
#include "platform/png.h"
#include "views/plane.h"

namespace strip {

namespace {

constexpr double kTrueCycleDelay = 50;  // ms the strip says "computing..." before it is computed
constexpr double kMeasureSpan = 500;    // ms at least between two measurements of the speed
constexpr double kNoteSpan = 8000;      // ms a note stays
constexpr double kPanelSpan = 40;       // ms at least between two drawings of the time panel

// The strip's toggles and the layers they show and hide.
struct ViewToggle {
  Control control;
  views::Layer layer;
};
constexpr ViewToggle kViewTogglesOf[] = {{Control::ViewCycle, views::kCycle},
                                         {Control::ViewNullclines, views::kNullclines},
                                         {Control::ViewField, views::kField},
                                         {Control::ViewTime, views::kTime}};

// The view a control shows and hides; 0 for a control of something else.
unsigned ViewOf(Control control) {
  for (const ViewToggle& t : kViewTogglesOf)
    if (t.control == control) return t.layer;
  return 0;
}

// The toggles of the views shown.
Controls Toggles(views::Set shown) {
  Controls on = 0;
  for (const ViewToggle& t : kViewTogglesOf)
    if (shown & t.layer) on |= Bit(t.control);
  return on;
}

}  // namespace

RowBuffer::RowBuffer(int width, int height)
    : width_(width), height_(height), pixels_(width * height), shown_(width * height) {}

RowBuffer::Rows RowBuffer::TakeChanged(bool all) {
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
  if ((shown & views::kTime) && !series_) {
    // From the point the orbit has reached, on its clock.
    series_.emplace().Restart(started_);
    series_->Shift(static_cast<double>(live_.Time()));
  } else if (!(shown & views::kTime)) {
    series_.reset();
  }
  views_ = shown;
  panelDrawn_ = false;
  strip_.Forget();
  panel_.Forget();
  drawnAt_ = 0;  // the toggles are shown at the next repaint
}

bool Host::UpdateLayers(bool wait) {
  std::optional<instruments::ReferenceCycle> reference;
  if (views_ & views::kCycle)
    reference = wait ? instruments::ReferenceCycleFor(plot_.K) : instruments::RequestReferenceCycle(plot_.K);
  return layers_.Update(views_, plot_.K, plot_.Sx, plot_.Sy, reference);
}

RowBuffer::Rows Host::DrawTimePanel(bool all) {
  if (!series_) return {};
  // Drawn afresh a few tens of times a second at most: it scrolls smoothly at that, and a
  // drawing reads every point in view.
  const double now = clock_ ? clock_() : 0;
  if (all || !panelDrawn_ || (series_->Count() != panelCount_ && now - panelAt_ >= kPanelSpan)) {
    views::DrawTimeSeries(panel_.Pixels(), *series_);
    panelCount_ = series_->Count();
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
        const Control control = HitTest(event.x, event.y);
        if (const unsigned view = ViewOf(control)) {
          ShowViews(views_ ^ view);
        } else {
          Press(control, measured_);
        }
        drawnAt_ = 0;  // shown at the next repaint
      }
      return true;
    case PointerEvent::Release:
      if (!(buttons_ & event.button)) return false;
      buttons_ &= ~event.button;
      return true;
  }
  return false;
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
                {picking_, note_}, Toggles(views_));
  // Without threads the true cycle is computed on the program's time: first the strip shows
  // that it is being computed, then, a few repaints later, the plot stands for it.
  if constexpr (!instruments::kComputedInBackground) {
    if (instruments::RequestReferenceCycle(plot_.K)) {
      trueCycleDue_ = 0;
    } else if (trueCycleDue_ == 0) {
      trueCycleDue_ = now + kTrueCycleDelay;
    }
  }
}

RowBuffer::Rows Host::Draw(bool all) {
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
  const std::size_t panel = series_ ? static_cast<std::size_t>(views::kTimeWidth) * views::kTimeHeight : 0;
  height = ScreenHeight + kHeight + (series_ ? views::kTimeHeight : 0);
  std::vector<std::uint8_t> rgb(3 * (screen + stripPixels + panel));
  views::Compose(CurrentScreen(), layers_.Under(), layers_.Over(), rgb.data());
  palette::ToBytes(strip_.Row(0), stripPixels, palette::Standard(), rgb.data() + 3 * screen);
  if (series_) {
    DrawTimePanel(true);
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
