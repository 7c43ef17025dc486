#include "instruments/cycles.h"

#include <algorithm>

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

void CycleInstruments::Restart(const ProgramState& s) {
  ++orbit_;
  cycle_ = 0;
  t_ = 0;
  K_ = s.K;
  x_ = s.X;
  y_ = s.Y;
  open_ = {};
  last_ = {};
  // The true cycle for this K is wanted soon: start it while the transient is drawn.
  PeekReferenceCycle(s.K);
}

void CycleInstruments::Step(const ProgramState& s) {
  const Real h = s.Step;
  t_ += h;
  if (open_.steps == 0) {
    open_.yMin = open_.yMax = s.Y;
    open_.stepMin = open_.stepMax = h;
  } else {
    open_.yMin = std::min(open_.yMin, s.Y);
    open_.yMax = std::max(open_.yMax, s.Y);
    open_.stepMin = std::min(open_.stepMin, h);
    open_.stepMax = std::max(open_.stepMax, h);
  }
  ++open_.steps;
  if (y_ > 0 && s.Y <= 0) [[unlikely]] {
    const SectionPoint p = InterpolateSection(s.K, h, x_, y_, s.X, s.Y);
    Crossing c{};
    c.orbit = orbit_;
    c.cycle = ++cycle_;
    c.K = s.K;
    c.EpsilonX = s.EpsilonX;
    c.EpsilonY = s.EpsilonY;
    c.t = (t_ - h) + p.fraction * h;
    c.x = p.x;
    c.complete = c.cycle > 1;
    if (c.complete) {
      c.last = open_;
      c.last.period = c.t - last_.t;
      c.last.amplitude = c.x;
    }
    last_ = c;
    open_ = {};
    if (onCrossing) onCrossing(c, context);
  }
  x_ = s.X;
  y_ = s.Y;
}

}  // namespace instruments
