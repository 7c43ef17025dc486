// The plotted orbit since its last start, kept for saving as CSV (t,x,y; with true_x,true_y
// beside them where asked). Memory stays bounded however long the orbit runs: at most
// kCapacity points are kept; when they are full every second one is dropped and from then on
// only every second step is kept, so the record always covers the whole orbit from its start,
// the newest step at most a stride behind, at a spacing that doubles each time it fills.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "model/observer.h"

namespace instruments {

class OrbitRecord final : public Observer {
 public:
  static constexpr std::size_t kCapacity = 1 << 18;

  void Restart(const ProgramState& s) override;
  // A Real addition and a count per step; a store every stride steps.
  void Step(const ProgramState& s) override {
    t_ += s.Step;
    if (++skipped_ < stride_) return;
    skipped_ = 0;
    Keep(s);
  }

  struct Point {
    Real t, x, y;
  };
  const std::vector<Point>& Points() const { return points_; }
  // Steps between two kept points: 1 until the record first fills.
  std::uint64_t Stride() const { return stride_; }

  // Writes the header and one line per kept point, the start first: t, x and y as the trace
  // prints them, and with withTrue the true solution from the start at each t (Boost.Odeint's
  // Rosenbrock method, computed here) to 17 digits, empty where it cannot be followed. False
  // when a write failed.
  bool WriteCsv(std::FILE* file, bool withTrue) const;

 private:
  void Keep(const ProgramState& s);
  std::vector<Point> points_;
  Real t_ = 0, K_ = 0;
  std::uint64_t stride_ = 1, skipped_ = 0;
};

}  // namespace instruments
