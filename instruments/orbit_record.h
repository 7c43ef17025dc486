// The plotted orbit since its last start, kept for saving as CSV (t,x,y; with true_x,true_y
// beside them where asked). Memory stays bounded however long the orbit runs: at most
// kCapacity points (under 5 MB) are kept; when they are full every second one is dropped and
// from then on only every second step is kept, so the record always covers the whole orbit
// from its start, the newest point at most a stride of steps behind, at a spacing that doubles
// each time it fills. A point is its bits and the cycle instruments' clock, copied by integer
// moves: the loop pays a count per step and a few moves per kept step.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "instruments/cycles.h"
#include "model/observer.h"

namespace instruments {

class OrbitRecord {
 public:
  static constexpr std::size_t kCapacity = 1 << 16;

  void Restart(const ProgramState& s);
  // After each accepted step, with the instruments that follow the same orbit (stepped first).
  void Step(const ProgramState& s, const CycleInstruments& live) {
    if (++skipped_ < stride_) return;
    skipped_ = 0;
    Keep(s, live);
  }

  struct Point {
    CycleInstruments::Clock t;
    RealBits x, y;
  };
  const std::vector<Point>& Points() const { return points_; }
  // Steps between two kept points: 1 until the record first fills.
  std::uint64_t Stride() const { return stride_; }

  // Writes the header and one line per kept point, the start first: t (the strip's), x and y
  // as the trace prints them, and with withTrue the true solution from the start at each t
  // (Boost.Odeint's Rosenbrock method, computed here) to 17 digits, empty where it cannot be
  // followed. False when a write failed.
  bool WriteCsv(std::FILE* file, bool withTrue) const;

 private:
  void Keep(const ProgramState& s, const CycleInstruments& live);
  std::vector<Point> points_;
  Real K_ = 0;
  std::uint64_t stride_ = 1, skipped_ = 0;
};

}  // namespace instruments
