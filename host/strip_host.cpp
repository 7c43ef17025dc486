#include "host/strip_host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
constexpr double kOrbitSpan = 40;       // ms at least between two drawings of the true orbit
// Where there are no threads: the most solver steps at each look, in slices of so many steps,
// and the time after which no further slice starts; a slice takes well under a millisecond.
constexpr int kOrbitChunk = 500, kOrbitSlice = 32;
constexpr double kOrbitBudget = 2;  // ms

// The strip's toggles and the layers they show and hide.
struct ViewToggle {
  Control control;
  views::Layer layer;
};
constexpr ViewToggle kViewTogglesOf[] = {
    {Control::ViewCycle, views::kCycle},     {Control::ViewNullclines, views::kNullclines},
    {Control::ViewField, views::kField},     {Control::ViewTime, views::kTime},
    {Control::ViewOrbit, views::kOrbit},     {Control::ViewNumbers, views::kNumbers},
    {Control::ViewLienard, views::kLienard}, {Control::ViewSweep, views::kSweep}};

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
  motion_.Restart(s);
  record_.Restart(s);
  if (follower_) {
    plottedX_ = s.X;
    plottedY_ = s.Y;
    follower_->Restart(static_cast<double>(s.K), static_cast<double>(s.X0), static_cast<double>(s.Y0),
                       static_cast<double>(1 / s.Sx), static_cast<double>(1 / s.Sy));
  }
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
  if ((shown & views::kOrbit) && !follower_) {
    // From the orbit's start, up to the point it has reached.
    follower_ = std::make_unique<instruments::TrueOrbitJobs>();
    follower_->Restart(static_cast<double>(started_.K), static_cast<double>(started_.X0),
                       static_cast<double>(started_.Y0), static_cast<double>(1 / started_.Sx),
                       static_cast<double>(1 / started_.Sy));
    plottedX_ = state.X;
    plottedY_ = state.Y;
    markedT_ = -1;
  } else if (!(shown & views::kOrbit)) {
    follower_.reset();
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
  const bool changed = layers_.Update(views_, plot_.K, plot_.Sx, plot_.Sy, reference);
  buffers_.under = layers_.Under();
  if (!follower_) {
    buffers_.over = layers_.Over();
    return changed;
  }
  return UpdateOrbit(wait, changed) || changed;
}

views::PanelInputs Host::PanelInputs() {
  views::PanelInputs in;
  in.series = series_ ? &*series_ : nullptr;
  in.K = static_cast<double>(plot_.K);
  if (views_ & (views::kLienard | views::kSweep)) in.cycle = instruments::RequestReferenceCycle(plot_.K);
  if (views_ & views::kSweep) {
    views::SweepPool& pool = views::SweepPool::Shared();
    // Without threads and without a runner of jobs one K is computed at each drawing, on the
    // program's time.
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

void Host::WantOrbit() {
  follower_->Want(static_cast<double>(live_.Time()), static_cast<double>(plottedX_), static_cast<double>(plottedY_));
  // Without threads it is handed to the runner of jobs where there is one; else the
  // computation takes a share of the program's time at each look: a few milliseconds at most,
  // so that the page's events are not held up behind it.
  if constexpr (!VDP_TRUE_ORBIT_THREADS) {
    if (follower_->ViaJobs() || !clock_) {
      follower_->Run(kOrbitChunk);
    } else {
      const double start = clock_();
      for (int steps = 0; steps < kOrbitChunk; steps += kOrbitSlice)
        if (follower_->Run(kOrbitSlice) || clock_() - start >= kOrbitBudget) break;
    }
  }
}

bool Host::UpdateOrbit(bool wait, bool planeChanged) {
  const double now = clock_ ? clock_() : 0;
  if (!wait && !planeChanged && now - orbitAt_ < kOrbitSpan && orbitAt_ != 0) return false;
  orbitAt_ = now;
  WantOrbit();
  if (wait) follower_->Wait();
  orbitPoints_.clear();
  const std::uint64_t orbit = follower_->TakeCurve(orbitPoints_);
  const views::Mapping map{plot_.Sx, plot_.Sy};
  bool changed = planeChanged || !orbitPoints_.empty();
  if (orbit != layerOrbit_) {
    orbitLayer_.Reset();
    layerOrbit_ = orbit;
    changed = true;
  }
  orbitLayer_.Add(orbitPoints_, map);
  const instruments::TrueOrbitFollower::Status status = follower_->Latest();
  const double marked = status.known ? status.t : -1;
  if (marked != markedT_ || status.lost != orbitLost_) changed = true;
  markedT_ = marked;
  orbitLost_ = status.lost;
  if (changed || !buffers_.over)
    buffers_.over = orbitLayer_.Merge(layers_.Over(), status.known, status.trueX, status.trueY, map,
                                      status.lost ? status.why : std::string());
  return changed;
}

RowBuffer::Rows Host::DrawPanels(bool all) {
  if (!PanelShown()) return {};
  // Drawn afresh a few tens of times a second at most: it scrolls smoothly at that, and a
  // drawing reads every point in view.
  const double now = clock_ ? clock_() : 0;
  // The sweep's answers from the jobs that computed them, between drawings too: they are
  // what moves it on.
  if (views_ & views::kSweep) views::SweepPool::Shared().Poll();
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
      if (event.button == kLeftButton) Use(HitTest(event.x, event.y));
      return true;
    case PointerEvent::Release:
      if (!(buttons_ & event.button)) return false;
      buttons_ &= ~event.button;
      return true;
  }
  return false;
}

void Host::Use(Control control) {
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
  // Paused, the speed it ran at stays, for the half and double controls to start from; the
  // pause itself is no part of the next measurement.
  if (measuredSince_ == 0 || steps < measuredSteps_ || pacing::Paused()) {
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
                {picking_, note_, CurrentScreen().background == kMenuBackground}, Toggles(views_),
                {&motion_, follower_ ? TrueOrbitLine(follower_->Latest()) : std::string()});
  // Where nothing computes the true cycle in the background it is computed on the program's
  // time: first the strip shows that it is being computed, then, a few repaints later, the plot
  // stands for it.
  if (!instruments::ComputedInBackground()) {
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
  if (wait && follower_) {
    WantOrbit();
    follower_->Wait();
  }
  Render();
  UpdateLayers(wait);
  const std::size_t screen = static_cast<std::size_t>(ScreenWidth) * ScreenHeight;
  const std::size_t stripPixels = static_cast<std::size_t>(kWidth) * kHeight;
  const bool panelShown = PanelShown();
  // The whole sweep, so that the picture does not depend on how long it took.
  if (wait && (views_ & views::kSweep)) views::SweepPool::Shared().Finish();
  if (wait && (views_ & views::kLienard)) instruments::ReferenceCycleFor(plot_.K);
  const std::size_t panel = panelShown ? static_cast<std::size_t>(views::kTimeWidth) * views::kTimeHeight : 0;
  height = ScreenHeight + kHeight + (panelShown ? views::kTimeHeight : 0);
  std::vector<std::uint8_t> rgb(3 * (screen + stripPixels + panel));
  views::Compose(CurrentScreen(), buffers_.Under(), buffers_.Over(), rgb.data());
  palette::ToBytes(strip_.Row(0), stripPixels, palette::Standard(), rgb.data() + 3 * screen);
  if (panelShown) {
    DrawPanels(true);
    palette::ToBytes(panel_.Row(0), panel, views::Colors(), rgb.data() + 3 * (screen + stripPixels));
  }
  return rgb;
}

std::string Host::OrbitCsv() const {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&text, &size);
  if (!file) return {};
  const bool written = WriteOrbitCsv(file);
  const bool closed = std::fclose(file) == 0;
  std::string csv = written && closed && text ? std::string(text, size) : std::string();
  std::free(text);
  return csv;
}

bool Host::WritePicturePng(std::FILE* file, bool wait) {
  int height = 0;
  const std::vector<std::uint8_t> rgb = ComposeRgb(wait, height);
  return WriteRgbPng(file, rgb.data(), ScreenWidth, height);
}

}  // namespace strip
