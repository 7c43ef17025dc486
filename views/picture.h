// The views put together: the layers over the plot kept up to date with the state, and the
// whole picture a window shows (the screen with its layers, the strip, the time panel).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "instruments/cycles.h"
#include "model/state.h"
#include "views/plane.h"
#include "views/time_series.h"
#include "views/views.h"

namespace views {

// The field and nullclines (under the program's pixels) and the true cycle (over them),
// redrawn only when the layers shown, K, Sx or Sy change, or when the true cycle arrives.
class Plane {
 public:
  // Brings the layers up to date. With wait, the true cycle for K is waited for; without, it
  // is drawn once its computation is done. True when anything was redrawn.
  bool Update(Set shown, const ProgramState& s, bool wait);
  // The buffers to compose (plane.h), null where no layer of theirs is shown.
  const std::uint8_t* Under() const { return (shown_ & (kField | kNullclines)) ? under_.data() : nullptr; }
  const std::uint8_t* Over() const { return (shown_ & kCycle) ? over_.data() : nullptr; }

 private:
  struct Key {
    Set shown;
    RealBits K, Sx, Sy;
    bool cycleKnown;
    bool operator==(const Key&) const = default;
  };
  std::optional<Key> drawn_;
  Set shown_ = 0;
  std::vector<std::uint8_t> under_ = std::vector<std::uint8_t>(kPlanePixels);
  std::vector<std::uint8_t> over_ = std::vector<std::uint8_t>(kPlanePixels);
  // The traced cycle, for the K it was traced for.
  std::optional<RealBits> tracedK_;
  std::vector<PhasePoint> cycle_;
};

// The picture as RGB bytes, row by row: ScreenWidth wide; the screen with the plane's layers,
// then the strip, then the time panel when a series is given.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};
Picture ComposeWindow(const Plane& plane, const instruments::CycleInstruments& live, const TimeSeries* series);

// What vdp-script's composed picture needs during a run: the instruments the strip reads and,
// with the time panel shown, the series; attached from construction to destruction.
class Recording {
 public:
  explicit Recording(Set shown);
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // The picture of the state as the run left it, the true cycle waited for, as a PNG.
  bool WritePng(std::FILE* file);

 private:
  Set shown_;
  instruments::CycleInstruments live_;
  std::optional<TimeSeries> series_;
  Plane plane_;
};

}  // namespace views
