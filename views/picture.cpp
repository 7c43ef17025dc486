/*
 * Keeps the layers over the plot in step with the program's state and assembles the full picture
 * from screen, strip and time panel. Plane::Update has to run before ComposeWindow, which reads
 * the plane's buffers as they stand. Recording ties this to a run: its instruments observe from
 * construction on, and WritePng brings the plane up to date, composes and encodes.
 */
#include "views/picture.h"

#include <algorithm>
#include <cstring>

#include "instruments/reference_cycle.h"
#include "instruments/strip.h"
#include "platform/png.h"
#include "views/cycle_trace.h"

namespace views {

bool Plane::Update(Set shown, const ProgramState& s, bool wait) {
  std::optional<instruments::ReferenceCycle> reference;
  if (shown & kCycle) reference = wait ? instruments::ReferenceCycleFor(s.K) : instruments::PeekReferenceCycle(s.K);
  // Whether the cycle is known is part of the key, so a call without wait that found none is
  // followed by a redraw once the cycle is there, with K and the scales unchanged.
  const Key key{shown, BitsOf(s.K), BitsOf(s.Sx), BitsOf(s.Sy), reference.has_value()};
  if (drawn_ == key) return false;
  drawn_ = key;
  shown_ = shown;
  const Mapping map{s.Sx, s.Sy};
  std::fill(under_.begin(), under_.end(), kClear);
  if (shown & kField) DrawField(under_.data(), s.K, map);
  if (shown & kNullclines) DrawNullclines(under_.data(), s.K, map);
  std::fill(over_.begin(), over_.end(), kClear);
  if (reference && reference->exists) {
    // The traced points do not depend on Sx or Sy, so a change of scale alone maps the same points
    // anew.
    if (tracedK_ != BitsOf(s.K)) {
      cycle_ = TraceCycle(static_cast<double>(s.K), reference->amplitude, reference->period);
      tracedK_ = BitsOf(s.K);
    }
    DrawCycle(over_.data(), cycle_, map);
  } else if (reference) {
    DrawCycleAbsent(over_.data(), reference->absent);
  }
  return true;
}

Picture ComposeWindow(const Plane& plane, const instruments::CycleInstruments& live, const TimeSeries* series) {
  Picture picture;
  picture.width = ScreenWidth;
  picture.height = ScreenHeight + strip::kHeight + (series ? kTimeHeight : 0);
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  Compose(CurrentScreen(), plane.Under(), plane.Over(), picture.rgb.data());

  // Strip and panel are appended right after the screen's bytes, without padding, so their rows
  // have to be as wide as the screen's.
  std::uint8_t* out = picture.rgb.data() + kPlanePixels * 3;
  const auto put = [&out](std::uint32_t color) {
    *out++ = static_cast<std::uint8_t>(color >> 16);
    *out++ = static_cast<std::uint8_t>(color >> 8);
    *out++ = static_cast<std::uint8_t>(color);
  };
  std::vector<std::uint8_t> strip(strip::kWidth * strip::kHeight);
  strip::Render(strip.data(), live, {state.K, state.Sx, state.Sy}, {}, {});
  for (const std::uint8_t index : strip) put(StandardColor(index));
  if (series) {
    std::vector<std::uint8_t> panel(kTimeWidth * kTimeHeight);
    DrawTimeSeries(panel.data(), *series);
    for (const std::uint8_t color : panel) put(ColorRgb(color));
  }
  return picture;
}

Recording::Recording(Set shown) : shown_(shown) {
  AttachObserver(&live_);
  // The observer list gets the address of the member, which the destructor hands back before the
  // series goes away.
  if (shown & kTime) AttachObserver(&series_.emplace());
}

Recording::~Recording() {
  DetachObserver(&live_);
  if (series_) DetachObserver(&*series_);
}

bool Recording::WritePng(std::FILE* file) {
  // The strip shows the true cycle's values too: waited for, the picture does not depend on
  // how long its computation took.
  instruments::ReferenceCycleFor(state.K);
  plane_.Update(shown_, state, true);
  const Picture picture = ComposeWindow(plane_, live_, series_ ? &*series_ : nullptr);
  return WriteRgbPng(file, picture.rgb.data(), picture.width, picture.height);
}

}  // namespace views
