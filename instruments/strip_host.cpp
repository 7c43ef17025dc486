/*
 * Keeps the strip's picture current while the program runs and decides which pointer events the
 * strip takes. Open must come first, since Due and Render read the clock it stores. Pointer
 * events, notes and restarts change state without drawing; Due then tells whether a repaint is
 * worth doing, and Draw renders into the strip's buffer and returns the rows to copy out. Setting
 * drawnAt_ to 0 is how an event asks for an early repaint.
 */
#include "instruments/strip_host.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "instruments/reference_cycle.h"
#include "platform/pacing.h"
#include "platform/palette.h"
#include "platform/platform.h"
#include "platform/png.h"

namespace strip {

namespace {

constexpr double kTrueCycleDelay = 50;  // ms the strip says "computing..." before it is computed
constexpr double kMeasureSpan = 500;    // ms at least between two measurements of the speed
constexpr double kNoteSpan = 8000;      // ms a note stays

}  // namespace

Picture::Picture(int width, int height)
    : width_(width), height_(height), pixels_(width * height), shown_(width * height) {}

// Returns one band from the first to the last changed row, unchanged rows between them included:
// changes in rows 3 and 40 give 3 to 40. With no change, first stays at height_ and last at -1.
// While valid_ is false, shown_ holds nothing to compare with, so every row counts as changed.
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

Host::Host() : strip_(kWidth, kHeight) {}

void Host::Open(double (*clockMs)()) {
  clock_ = clockMs;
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
}

// True means the strip takes the event. While the program holds a button, moves and presses stay
// with the program even over the strip, so a drag is not cut off there.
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
        Press(HitTest(event.x, event.y), measured_);
        drawnAt_ = 0;  // shown at the next repaint
      }
      return true;
    case PointerEvent::Release:
      // A release goes to the strip only if the strip took that button's press, wherever the
      // pointer is by now.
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
  // A scheduled computation forces a repaint even before the interval is over; 0 means none is
  // scheduled.
  return now - drawnAt_ >= interval || (trueCycleDue_ != 0 && now >= trueCycleDue_);
}

void Host::Measure(double now) {
  const std::uint64_t steps = live_.TotalSteps();
  // A count below the baseline means the counter started again; the unsigned difference would
  // wrap. measured_ keeps its last value until a new span is full.
  if (measuredSince_ == 0 || steps < measuredSteps_) {
    measuredSince_ = now;
    measuredSteps_ = steps;
  } else if (now - measuredSince_ >= kMeasureSpan) {
    // For example, 1500 steps in 600 ms give 2500 steps per second.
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
    // The computation may have taken long, so the repaint interval has to count from its end.
    now = clock_();
  }
  drawnAt_ = now;
  Measure(now);
  if (!note_.empty() && now >= noteUntil_) note_.clear();
  strip::Render(strip_.Pixels(), live_, plot_, pointer_, {pacing::Rate(), measured_, pacing::Paused()},
                {picking_, note_});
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

// Renders without TakeChanged, so the next Draw still reports these rows. The strip goes below the
// screen in one image, which needs ScreenWidth to equal kWidth; each part is converted with its
// own palette.
bool Host::WritePicturePng(std::FILE* file) {
  Render();
  const std::size_t screen = static_cast<std::size_t>(ScreenWidth) * ScreenHeight;
  std::vector<unsigned char> rgb(3 * (screen + static_cast<std::size_t>(kWidth) * kHeight));
  palette::ToBytes(CurrentScreen().pixels, screen, palette::Shown(), rgb.data());
  palette::ToBytes(strip_.Row(0), static_cast<std::size_t>(kWidth) * kHeight, palette::Standard(),
                   rgb.data() + 3 * screen);
  return WriteRgbPng(file, rgb.data(), ScreenWidth, ScreenHeight + kHeight);
}

}  // namespace strip
