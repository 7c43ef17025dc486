// x(t) and y(t) of the plotted orbit: an observer that records each accepted point in a ring
// with the ends of its cycles, and the panel that draws the last few cycles of it, below the
// strip.
#pragma once

#include <cstdint>
#include <vector>

#include "model/observer.h"
#include "views/draw.h"

namespace views {

constexpr int kTimeWidth = 640;
constexpr int kTimeHeight = 160;

class TimeSeries final : public Observer {
 public:
  // The newest kCapacity points are kept, and likewise the newest kMarks cycle marks.
  static constexpr std::uint32_t kCapacity = 1u << 18;
  static constexpr std::uint32_t kMarks = 64;

  TimeSeries() : samples_(kCapacity) {}

  void Restart(const ProgramState& s) override;
  // Moves the clock on by t: a series started part way through an orbit keeps the orbit's t.
  void Shift(double t);
  // A few conversions and a store: the point and t as doubles.
  void Step(const ProgramState& s) override {
    t_ += static_cast<double>(s.Step);
    samples_[count_++ & (kCapacity - 1)] = {t_, static_cast<float>(static_cast<double>(s.X)),
                                            static_cast<float>(static_cast<double>(s.Y))};
  }
  // A cycle ends at time t of this orbit: the cycle instruments' crossings, told by the host, so
  // that the marks are the cycles the strip counts (the chatter of the slow branch makes none).
  void Mark(double t) { marks_[markCount_++ % kMarks] = t; }

  struct Sample {
    double t;
    float x, y;
  };
  // Points recorded since the last restart, and the i-th of those kept (0: the oldest kept).
  std::uint64_t Count() const { return count_; }
  std::uint32_t Kept() const { return count_ < kCapacity ? static_cast<std::uint32_t>(count_) : kCapacity; }
  const Sample& Kept(std::uint32_t i) const { return samples_[(count_ - Kept() + i) & (kCapacity - 1)]; }
  // The mark times kept, oldest first.
  std::vector<double> Marks() const;

 private:
  std::vector<Sample> samples_;
  std::uint64_t count_ = 0, markCount_ = 0;
  double t_ = 0;
  double marks_[kMarks] = {};
};

// The panel (kTimeWidth * kTimeHeight view colours): both curves over the last kTimeCycles
// cycles (all since the start until two marks are known), scrolling with the newest point at
// the right edge, the marks across both, and the axes with their values.
constexpr int kTimeCycles = 4;
void DrawTimeSeries(std::uint8_t* panel, const TimeSeries& series);
// The same in a part of the panel's width (canvas.stride: the panel's), beside other panels.
void DrawTimeSeries(const Canvas& canvas, const TimeSeries& series);

}  // namespace views
