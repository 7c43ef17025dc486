// The cycle instruments: an observer that follows the plotted orbit from its last restart.
// It sums the accepted steps into t, finds the downward crossings of the section y = 0, x > 0
// by cubic Hermite interpolation over the step that crosses it, and measures the cycle that
// ends there: period, amplitude (x on the section is the orbit's extreme x, as dx/dt = y),
// x and y range, number of steps, smallest and largest step.
//
// A crossing ends a cycle only when the orbit has been at x < 0 since the last one, that is,
// when it has gone round the origin. At large K the explicit scheme chatters about the slow
// branch (|x| > 1, y near 0): y changes sign every few steps while x keeps its sign, so
// chatter can cross the section many times but can never make x change sign, and counts once
// at most. The first crossing of an orbit counts without the visit: it starts the count.
#pragma once

#include <cstdint>

#include "model/observer.h"
#include "model/real.h"

namespace instruments {

struct Cycle {
  Real period, amplitude;
  Real xMin, xMax;  // from the points where y changes sign (x turns there)
  Real yMin, yMax;
  Real stepMin, stepMax;
  std::uint64_t steps;
};

struct Crossing {
  std::uint64_t orbit;  // trajectory starts, from 1
  std::uint64_t cycle;  // crossings within the orbit, from 1
  Real K, EpsilonX, EpsilonY;
  Real t, x;
  bool complete;  // from cycle 2 on: last describes the cycle that ends here
  Cycle last;
};

// The instant and the x where the cubic Hermite interpolant of y over one step, from
// (x0, y0) to (x1, y1) with the right-hand sides of the system at both ends, takes y = 0.
// Needs y0 > 0 >= y1; the fraction of the step is found by bisection to full precision.
struct SectionPoint {
  Real fraction, x;
};
SectionPoint InterpolateSection(Real K, Real h, Real x0, Real y0, Real x1, Real y1);

class CycleInstruments final : public Observer {
 public:
  void Restart(const ProgramState& s) override;
  void Step(const ProgramState& s) override;

  // Told of every crossing as it is found; null for none.
  void (*onCrossing)(const Crossing& crossing, void* context) = nullptr;
  void* context = nullptr;

  std::uint64_t Orbit() const { return orbit_; }
  std::uint64_t Cycles() const { return cycle_; }
  Real Time() const { return tBase_ + static_cast<Real>(runCount_) * runStep_; }
  Real K() const { return K_; }
  // Accepted steps seen over all orbits.
  std::uint64_t TotalSteps() const { return stepsBefore_ + open_.steps; }
  // The last crossing of this orbit; meaningful once Cycles() > 0.
  const Crossing& LastCrossing() const { return last_; }
  // The cycle being drawn since the last crossing (or the restart): its x and y range so far
  // and its steps. Its period and amplitude are not known yet.
  const Cycle& Open() const { return open_; }
  // Time() as its parts, copied by integer moves: a reader that keeps many times computes each
  // one when it needs it with TimeOf, to the bits Time() gives.
  struct Clock {
    RealBits base, step;
    std::uint64_t count;
  };
  Clock ClockNow() const { return {BitsOf(tBase_), runWord_, runCount_}; }
  static Real TimeOf(const Clock& c) {
    return RealFromBits(c.base.signExponent, c.base.significand) +
           static_cast<Real>(c.count) * RealFromBits(c.step.signExponent, c.step.significand);
  }
  // The time of the last crossing, 0 before the first.
  Real Since() const { return cycle_ > 0 ? last_.t : Real(0); }

 private:
  std::uint64_t orbit_ = 0, cycle_ = 0, stepsBefore_ = 0;
  void BeginCycle();
  void NewRun(Real h);
  void Cross(const ProgramState& s);

  // The hot part of the step works on the bits of the values with integer operations: on some
  // processors an 80-bit load or store costs many times an integer one. A value's bits are
  // its significand and its sign-and-exponent word (BitsOf); Above compares them as the values.
  static bool Above(RealBits a, RealBits b);
  static unsigned __int128 Magnitude(RealBits w);
  void Turn(const ProgramState& s, RealBits y);

  // t = tBase_ + runCount_·runStep_: the steps since the last change of size are counted, not
  // summed one by one.
  Real tBase_ = 0, runStep_ = 0;
  RealBits runWord_{};
  std::uint64_t runCount_ = 0;
  Real K_ = 0;
  RealBits x_{}, y_{};   // the point before the step
  bool rising_ = false;  // y grew in that step
  bool round_ = false;   // the orbit has been at x < 0 since the last crossing (or none yet)
  Cycle open_{};         // the cycle being drawn, since the last crossing
  Crossing last_{};
};

}  // namespace instruments
