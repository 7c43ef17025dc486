/*
 * Advances one solution step by step, keeping both ends of the last accepted step so that points
 * between them can be interpolated. At calls Step until the reached time covers the one asked for,
 * then Dense reads the point. A non-empty why_ marks the solution as lost and ends all further
 * stepping.
 */
#include "model/true_orbit.h"

#include <algorithm>
#include <boost/numeric/odeint.hpp>
#include <cmath>
#include <cstdio>

#include "model/stiff_system.h"

namespace instruments {

namespace {

using namespace stiff;

// Rejections in a row after which the step is given up: the error never came under the tolerance.
constexpr int kMostRejections = 200;

std::string At(const char* what, double t) {
  char text[64];
  std::snprintf(text, sizeof text, "%s at t %.6g", what, t);
  return text;
}

}  // namespace

struct TrueOrbit::Solver {
  System system;
  Jacobian jacobian;
  mutable odeint::rosenbrock4<double> stepper;
  Vector before{2}, now{2}, next{2}, error{2};
  double previous = 0, reached = 0, h = 0;
  bool rejected = false;

  Solver(double K, double x0, double y0) : system{K}, jacobian{K} {
    now[0] = before[0] = x0;
    now[1] = before[1] = y0;
    // The first trial step shrinks with |K|: 1e-3 at K = 0, 1e-5 at |K| = 99.
    h = 1e-3 / (1 + std::fabs(K));
  }
};

TrueOrbit::TrueOrbit(double K, double x0, double y0) {
  if (std::isnan(K)) {
    why_ = "K is not a number";
  } else if (std::isinf(K)) {
    why_ = "K is infinite";
  } else if (!std::isfinite(x0) || !std::isfinite(y0)) {
    why_ = "the start point is not finite";
  } else if (!(std::fabs(x0) <= kTrueOrbitBound && std::fabs(y0) <= kTrueOrbitBound)) {
    why_ = "the start is beyond |x|, |y| = 10^6";
  }
  atRest_ = why_.empty() && x0 == 0 && y0 == 0;
  // Built even for a refused start, so Previous, Reached and Dense have a solver to read.
  solver_ = std::make_unique<Solver>(K, x0, y0);
}

TrueOrbit::~TrueOrbit() = default;
TrueOrbit::TrueOrbit(TrueOrbit&&) noexcept = default;
TrueOrbit& TrueOrbit::operator=(TrueOrbit&&) noexcept = default;

double TrueOrbit::Previous() const { return solver_->previous; }
double TrueOrbit::Reached() const { return solver_->reached; }

bool TrueOrbit::Step() {
  if (Lost()) return false;
  Solver& s = *solver_;
  // Reached() stays 0 here, so a loop waiting for it to grow must test AtRest first.
  if (atRest_) return true;
  const auto system = std::make_pair(s.system, s.jacobian);
  for (int rejections = 0;; ++rejections) {
    // The negated > also stops on a NaN h. At t = 1, adding 1e-17 gives 1 again.
    if (rejections == kMostRejections || !(s.reached + s.h > s.reached)) {
      why_ = ::instruments::At("the solver's step vanished", s.reached);
      return false;
    }
    s.stepper.do_step(system, s.now, s.reached, s.next, s.h, s.error);
    const double ratio = ErrorRatio(s.now, s.next, s.error);
    // A NaN ratio counts as a rejection too. The trial went to next, so the retry starts from an
    // unchanged now.
    if (!(ratio <= 1)) {
      s.h /= Shrink(ratio);
      s.rejected = true;
      continue;
    }
    s.stepper.prepare_dense_output();
    const double t1 = s.reached + s.h;
    if (!(std::fabs(s.next[0]) <= kTrueOrbitBound && std::fabs(s.next[1]) <= kTrueOrbitBound)) {
      // Followed up to a short step before the bound: the points up to there stay known.
      if (s.h > 1e-9 * (1 + std::fabs(s.reached))) {
        // Halvings count as rejections. Near t = 0, a step of 1e-3 takes 20 to pass the 1e-9
        // limit.
        s.h /= 2;
        s.rejected = true;
        continue;
      }
      why_ = ::instruments::At("|x| or |y| beyond 10^6", t1);
      return false;
    }
    // Dense interpolates between these ends, so points and times must move on together.
    s.before = s.now;
    s.now = s.next;
    s.previous = s.reached;
    s.reached = t1;
    // After a rejection the step does not grow at once: the estimate was just too high.
    const double grown = s.h / Shrink(ratio);
    s.h = s.rejected ? std::min(grown, s.h) : grown;
    s.rejected = false;
    return true;
  }
}

void TrueOrbit::Dense(double t, double& x, double& y) const {
  const Solver& s = *solver_;
  if (atRest_) {
    x = y = 0;
    return;
  }
  // Before the first step both times are 0, and the start point is the answer.
  if (t >= s.reached || s.previous == s.reached) {
    x = s.now[0];
    y = s.now[1];
    return;
  }
  Vector v(2);
  s.stepper.calc_state(std::max(t, s.previous), v, s.before, s.previous, s.now, s.reached);
  x = v[0];
  y = v[1];
}

bool TrueOrbit::At(double t, double& x, double& y) {
  if (atRest_) {
    x = y = 0;
    return true;
  }
  // A t within the last step needs no new one; on failure x and y stay unwritten.
  while (solver_->reached < t) {
    if (!Step()) return false;
  }
  Dense(t, x, y);
  return true;
}

}  // namespace instruments
