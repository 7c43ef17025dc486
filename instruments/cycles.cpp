#include "instruments/cycles.h"

#include <cstring>
#include <limits>

#include "instruments/reference_cycle.h"
#include "model/scheme.h"

namespace instruments {

namespace {

Real Fy(Real K, Real x, Real y) { return scheme::RhsY<Real>{K}(x, y); }

// Cubic Hermite interpolant on [0, 1] from end values a, b and end slopes da, db (per unit s).
Real Hermite(Real s, Real a, Real da, Real b, Real db) {
  const Real s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * a + (s3 - 2 * s2 + s) * da + (-2 * s3 + 3 * s2) * b + (s3 - s2) * db;
}

}  // namespace

SectionPoint InterpolateSection(Real K, Real h, Real x0, Real y0, Real x1, Real y1) {
  const Real dy0 = h * Fy(K, x0, y0), dy1 = h * Fy(K, x1, y1);
  // The cubic is positive at 0 and not positive at 1: bisect that bracket of a sign change.
  Real low = 0, high = 1;
  for (int i = 0; i < 80; ++i) {
    const Real mid = (low + high) / 2;
    if (mid <= low || mid >= high) break;
    (Hermite(mid, y0, dy0, y1, dy1) > 0 ? low : high) = mid;
  }
  const Real s = high;
  return {s, Hermite(s, x0, h * y0, x1, h * y1)};
}

// a > b as values, from their bits (sign and magnitude); +0 and -0 are equal. No 128-bit
// negation: where registers run short it is done in memory, a chain of slow steps.
bool CycleInstruments::Above(RealBits a, RealBits b) {
  const unsigned __int128 ma = Magnitude(a), mb = Magnitude(b);
  const bool na = a.signExponent & 0x8000, nb = b.signExponent & 0x8000;
  if ((ma | mb) == 0) return false;
  if (na != nb) return nb;
  return na ? ma < mb : ma > mb;
}

unsigned __int128 CycleInstruments::Magnitude(RealBits w) {
  return static_cast<unsigned __int128>(w.signExponent & 0x7FFF) << 64 | w.significand;
}

void CycleInstruments::BeginCycle() {
  // A new run starts with the next step, so that its size counts in this cycle's range.
  tBase_ = Time();
  runStep_ = 0;
  runWord_ = {};
  runCount_ = 0;
  stepsBefore_ += open_.steps;
  open_ = {};
  open_.stepMin = std::numeric_limits<Real>::infinity();
  open_.stepMax = 0;
  // Whatever the first step does, it marks no turning point at the point before it, which
  // lies in the cycle before. (Taken as a maximum, that point would be harmless: it is not
  // above 0, and a cycle that ends crossing downward has a point above 0.)
  rising_ = true;
  round_ = false;
}

void CycleInstruments::Restart(const ProgramState& s) {
  ++orbit_;
  cycle_ = 0;
  tBase_ = 0;
  runStep_ = 0;
  runWord_ = {};
  runCount_ = 0;
  K_ = s.K;
  x_ = BitsOf(s.X);
  y_ = BitsOf(s.Y);
  BeginCycle();
  round_ = true;  // the first crossing starts the count
  last_ = {};
  // The true cycle for this K is wanted soon: start it while the transient is drawn.
  RequestReferenceCycle(s.K);
}

// Per step: t, the step range, and the y range from the turning points of y only (an extreme
// of the cycle's points is a turning point or an end of the cycle). Where y changes sign x
// turns: that rare case is left to Turn.
void CycleInstruments::Step(const ProgramState& s) {
  const RealBits h = BitsOf(s.Step);
  if (h.significand != runWord_.significand || h.signExponent != runWord_.signExponent) [[unlikely]]
    NewRun(s.Step);
  ++runCount_;
  const RealBits y = BitsOf(s.Y);
  if (++open_.steps == 1) [[unlikely]] {
    open_.yMin = open_.yMax = s.Y;
    open_.xMin = open_.xMax = s.X;
  }
  const bool rising = Above(y, y_);
  if (rising != rising_) [[unlikely]] {
    const Real turn = RealFromBits(y_.signExponent, y_.significand);
    if (rising && turn < open_.yMin) open_.yMin = turn;
    if (!rising && turn > open_.yMax) open_.yMax = turn;
    rising_ = rising;
  }
  // y changes sign or lands on 0.
  if (((y_.signExponent ^ y.signExponent) & 0x8000) || Magnitude(y) == 0) [[unlikely]]
    Turn(s, y);
  x_ = BitsOf(s.X);
  y_ = y;
}

void CycleInstruments::Turn(const ProgramState& s, RealBits y) {
  // x turns between the point before and this one: both go into the x range. The least x of
  // a turn round the origin lies at such a turn, so a visit to x < 0 shows here.
  const Real x0 = RealFromBits(x_.signExponent, x_.significand);
  for (const Real x : {x0, s.X}) {
    if (x < open_.xMin) open_.xMin = x;
    if (x > open_.xMax) open_.xMax = x;
    if (x < 0) round_ = true;
  }
  // A downward crossing of y = 0: the point before above 0, this one not. It ends a cycle
  // only once the orbit has gone round, and only on the half x > 0 of the section (chatter
  // about the left slow branch crosses downward at x < 0).
  const bool above = !(y_.signExponent & 0x8000) && Magnitude(y_) != 0;
  const bool notAbove = (y.signExponent & 0x8000) || Magnitude(y) == 0;
  if (above && notAbove && round_) Cross(s);
}

void CycleInstruments::NewRun(Real h) {
  tBase_ = Time();
  runStep_ = h;
  runWord_ = BitsOf(h);
  runCount_ = 0;
  if (h < open_.stepMin) open_.stepMin = h;
  if (h > open_.stepMax) open_.stepMax = h;
}

void CycleInstruments::Cross(const ProgramState& s) {
  const Real h = s.Step;
  // The range includes this step's end even when the crossing does not count.
  if (s.Y < open_.yMin) open_.yMin = s.Y;
  if (s.Y > open_.yMax) open_.yMax = s.Y;
  const SectionPoint p = InterpolateSection(s.K, h, RealFromBits(x_.signExponent, x_.significand),
                                            RealFromBits(y_.signExponent, y_.significand), s.X, s.Y);
  if (!(p.x > 0)) return;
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
