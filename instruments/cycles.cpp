#include "instruments/cycles.h"

#include <cstring>
#include <limits>

#include "instruments/reference_cycle.h"

namespace instruments {

namespace {

Real Fy(Real K, Real x, Real y) { return K * y * (1 - x * x) - x; }

// Cubic Hermite interpolant on [0, 1] from end values a, b and end slopes da, db (per unit s).
Real Hermite(Real s, Real a, Real da, Real b, Real db) {
  const Real s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * a + (s3 - 2 * s2 + s) * da + (-2 * s3 + 3 * s2) * b + (s3 - s2) * db;
}

}  // namespace

SectionPoint InterpolateSection(Real K, Real h, Real x0, Real y0, Real x1, Real y1) {
  const Real dy0 = h * Fy(K, x0, y0), dy1 = h * Fy(K, x1, y1);
  // The cubic is positive at 0 and not positive at 1: keep a bracket of its first sign change.
  Real low = 0, high = 1;
  for (int i = 0; i < 80; ++i) {
    const Real mid = (low + high) / 2;
    if (mid <= low || mid >= high) break;
    (Hermite(mid, y0, dy0, y1, dy1) > 0 ? low : high) = mid;
  }
  const Real s = high;
  return {s, Hermite(s, x0, h * y0, x1, h * y1)};
}

namespace {

// A copy of a Real by its bytes: the x87 store of an 80-bit value costs several times an
// integer move, and the step is the main loop's hot path.
// Only the 10 bytes the value has: a wider load from a value just stored by the x87 unit
// would wait for the store instead of taking its bytes from it.
inline void Copy(Real& to, const Real& from) {
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::memcpy(&significand, &from, 8);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&from) + 8, 2);
  std::memcpy(&to, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&to) + 8, &signExponent, 2);
}

}  // namespace

void CycleInstruments::BeginCycle() {
  // A new run starts with the next step, so that its size counts in this cycle's range.
  tBase_ = Time();
  runStep_ = 0;
  runCount_ = 0;
  stepsBefore_ += open_.steps;
  open_ = {};
  open_.stepMin = std::numeric_limits<Real>::infinity();
  open_.stepMax = 0;
  // Whatever the first step does, it marks no turning point at the point before it, which
  // lies in the cycle before. (Taken as a maximum, that point would be harmless: it is not
  // above 0, and a cycle that ends crossing downward has a point above 0.)
  rising_ = true;
}

void CycleInstruments::Restart(const ProgramState& s) {
  ++orbit_;
  cycle_ = 0;
  tBase_ = 0;
  runStep_ = 0;
  runCount_ = 0;
  K_ = s.K;
  x_ = s.X;
  y_ = s.Y;
  BeginCycle();
  last_ = {};
  // The true cycle for this K is wanted soon: start it while the transient is drawn.
  PeekReferenceCycle(s.K);
}

// Per step: t, the step range, and the y range from the turning points of y only (an extreme
// of the cycle's points is a turning point or an end of the cycle), so that the stores of
// 80-bit values stay few.
void CycleInstruments::Step(const ProgramState& s) {
  const Real h = s.Step;
  if (h != runStep_) [[unlikely]]
    NewRun(h);
  ++runCount_;
  if (++open_.steps == 1) [[unlikely]] {
    Copy(open_.yMin, s.Y);
    Copy(open_.yMax, s.Y);
  }
  const bool rising = s.Y > y_;
  if (rising != rising_) [[unlikely]] {
    if (rising && y_ < open_.yMin) Copy(open_.yMin, y_);
    if (!rising && y_ > open_.yMax) Copy(open_.yMax, y_);
    rising_ = rising;
  }
  if (y_ > 0 && s.Y <= 0) [[unlikely]]
    Cross(s);
  x_ = s.X;
  y_ = s.Y;
}

void CycleInstruments::NewRun(Real h) {
  tBase_ = Time();
  runStep_ = h;
  runCount_ = 0;
  if (h < open_.stepMin) open_.stepMin = h;
  if (h > open_.stepMax) open_.stepMax = h;
}

void CycleInstruments::Cross(const ProgramState& s) {
  const Real h = s.Step;
  if (s.Y < open_.yMin) open_.yMin = s.Y;
  if (s.Y > open_.yMax) open_.yMax = s.Y;
  const SectionPoint p = InterpolateSection(s.K, h, x_, y_, s.X, s.Y);
  Crossing c{};
  c.orbit = orbit_;
  c.cycle = ++cycle_;
  c.K = s.K;
  c.EpsilonX = s.EpsilonX;
  c.EpsilonY = s.EpsilonY;
  c.t = (Time() - h) + p.fraction * h;
  c.x = p.x;
  c.complete = c.cycle > 1;
  if (c.complete) {
    c.last = open_;
    c.last.period = c.t - last_.t;
    c.last.amplitude = c.x;
  }
  last_ = c;
  // The next cycle starts with the step after this one.
  BeginCycle();
  if (onCrossing) onCrossing(c, context);
}

}  // namespace instruments
