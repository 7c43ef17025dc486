// x(t) and y(t) of the plotted orbit: an observer that records each accepted point in a ring,
// and the panel that draws the last few cycles of it, below the strip.
#pragma once

#include <cstdint>
#include <vector>

#include "model/observer.h"

namespace views {

constexpr int kTimeWidth = 640;
constexpr int kTimeHeight = 160;

class TimeSeries final : public Observer {
 public:
  // The newest kCapacity points are kept; the orbit's downward crossings of y = 0 (its cycle
  // marks) likewise the newest kMarks.
  static constexpr std::uint32_t kCapacity = 1u << 16;
  static constexpr std::uint32_t kMarks = 64;

  TimeSeries() : samples_(kCapacity) {}

  void Restart(const ProgramState& s) override;
  // A few conversions and stores: the point and t as doubles, a compare for the crossing.
  void Step(const ProgramState& s) override {
    const double y = static_cast<double>(s.Y), h = static_cast<double>(s.Step);
    t_ += h;
    samples_[count_++ & (kCapacity - 1)] = {t_, static_cast<float>(static_cast<double>(s.X)), static_cast<float>(y)};
    if (y <= 0 && lastY_ > 0) Mark(h, y);
    lastY_ = y;
  }

  struct Sample {
    double t;
    float x, y;
  };
  // Points recorded since the last restart, and the i-th of those kept (0: the oldest kept).
  std::uint64_t Count() const { return count_; }
  std::uint32_t Kept() const { return count_ < kCapacity ? static_cast<std::uint32_t>(count_) : kCapacity; }
  const Sample& Kept(std::uint32_t i) const { return samples_[(count_ - Kept() + i) & (kCapacity - 1)]; }
  // The crossing times kept, oldest first.
  std::vector<double> Marks() const;

 private:
  void Mark(double h, double y);
  std::vector<Sample> samples_;
  std::uint64_t count_ = 0, markCount_ = 0;
  double t_ = 0, lastY_ = 0;
  double marks_[kMarks] = {};
};

// The panel (kTimeWidth * kTimeHeight view colours): both curves over the last kTimeCycles
// cycles (all since the start until two marks are known), scrolling with the newest point at
// the right edge, the marks across both, and the axes with their values.
constexpr int kTimeCycles = 4;
void DrawTimeSeries(std::uint8_t* panel, const TimeSeries& series);

}  // namespace views
