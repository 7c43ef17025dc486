#include "model/reference_solver.h"

#include <algorithm>
#include <array>
#include <boost/numeric/odeint.hpp>
#include <cmath>

#include "model/scheme.h"
#include "model/stiff_system.h"

namespace instruments {

namespace {

using namespace stiff;

constexpr int kMaxSteps = 10'000'000;
// Below this K the fixed point is sought through the energy gain (ComputeReferenceCycle).
constexpr double kEnergyFormBelow = 1;

struct Return {
  double x, t, w;
  double reachX, reachY;  // the largest |x| and |y| at the steps' ends
};

// From a point just above the section, the x, t and w where the orbit reaches y = 0, with y
// as the independent variable: d(x, t, w)/dy = (y, 1, y²(1 − x²)) / (dy/dt). dy/dt = -x < 0
// on the section, so this short piece is regular however stiff the system is elsewhere; it is
// so short (a bisection left it) that eight fixed steps of an eighth-order method are exact.
Return LandOnSection(double K, const Vector& from, double t) {
  using Triple = std::array<double, 3>;
  Triple u{from[0], t, from.size() > 2 ? from[2] : 0};
  const double y0 = from[1];
  auto f = [K](const Triple& v, Triple& dv, double y) {
    const double dy = scheme::RhsY<double>{K}(v[0], y);
    dv[0] = y / dy;
    dv[1] = 1 / dy;
    dv[2] = y * y * (1 - v[0] * v[0]) / dy;
  };
  odeint::runge_kutta_fehlberg78<Triple> stepper;
  const double h = -y0 / 8;
  for (int i = 0; i < 8; ++i) stepper.do_step(f, u, y0 + i * h, h);
  return {u[0], u[1], u[2], 0, 0};
}

// The spacing of the cycle's points, in x and in y apart: x and y are scaled apart when the
// cycle is drawn, and at large K y spans a hundred times what x does.
struct Gap {
  double x, y;
  // The distance from a to b in units of the gap, squared.
  double Units2(double ax, double ay, double bx, double by) const {
    const double dx = (bx - ax) / x, dy = (by - ay) / y;
    return dx * dx + dy * dy;
  }
};

// Appends points of the accepted step from (ta, a) to (tb, b), up to tEnd, from the stepper's
// dense output, keeping one wherever the last kept is a gap or more away: consecutive points
// end up at most a little over a gap apart.
void Sample(odeint::rosenbrock4<double>& stepper, const Vector& a, double ta, const Vector& b, double tb, double tEnd,
            const Gap& gap, std::vector<CyclePoint>& points) {
  Vector v(a.size());
  stepper.calc_state(tEnd, v, a, ta, b, tb);
  const double chord = std::sqrt(gap.Units2(points.back().x, points.back().y, v[0], v[1]));
  const int pieces = std::clamp(static_cast<int>(4 * chord) + 1, 1, 256);
  for (int j = 1; j <= pieces; ++j) {
    stepper.calc_state(ta + (tEnd - ta) * j / pieces, v, a, ta, b, tb);
    if (gap.Units2(points.back().x, points.back().y, v[0], v[1]) >= 1) points.push_back({v[0], v[1]});
  }
}

// The first return to the section y = 0, x > 0 from (x0, 0): x, the time it takes, and w
// where there are three components. The points of the way are appended to points where it
// is not null.
Return FirstReturn(double K, double x0, int components, std::vector<CyclePoint>* points, const Gap& gap) {
  odeint::rosenbrock4<double> stepper;
  const auto system = std::make_pair(System{K}, Jacobian{K});
  const auto n = static_cast<std::size_t>(components);
  Vector u(n), next(n), error(n), v(n);
  u.clear();
  u[0] = x0;
  double t = 0, h = 1e-3 / (1 + K), reachX = std::fabs(x0), reachY = 0;
  bool rejected = false;
  if (points) points->push_back({x0, 0});
  for (int i = 0; i < kMaxSteps; ++i) {
    stepper.do_step(system, u, t, next, h, error);
    const double ratio = ErrorRatio(u, next, error);
    if (!(ratio <= 1)) {
      h /= Shrink(ratio);
      rejected = true;
      continue;
    }
    stepper.prepare_dense_output();
    const double t1 = t + h;
    if (u[1] > 0 && next[1] <= 0) {
      // Find a point of the step just above the section, then finish the way there on y.
      double low = t, high = t1;
      for (int j = 0; j < 60; ++j) {
        const double mid = (low + high) / 2;
        stepper.calc_state(mid, v, u, t, next, t1);
        (v[1] > 0 ? low : high) = mid;
      }
      stepper.calc_state(low, v, u, t, next, t1);
      if (!(v[1] > 0)) {
        v = u;
        low = t;
      }
      if (points && low > t) Sample(stepper, u, t, next, t1, low, gap, *points);
      Return r = LandOnSection(K, v, low);
      if (points) points->push_back({r.x, 0});
      r.reachX = reachX;
      r.reachY = reachY;
      return r;
    }
    if (points) Sample(stepper, u, t, next, t1, t1, gap, *points);
    reachX = std::max(reachX, std::fabs(next[0]));
    reachY = std::max(reachY, std::fabs(next[1]));
    u = next;
    t = t1;
    // After a rejection the step does not grow at once: the error estimate was just too high.
    const double grown = h / Shrink(ratio);
    h = rejected ? std::min(grown, h) : grown;
    rejected = false;
  }
  return {NAN, NAN, NAN, NAN, NAN};
}

}  // namespace

ReferenceCycle ComputeReferenceCycle(double K) {
  ReferenceCycle cycle;
  if (std::isnan(K)) {
    cycle.absent = "K is not a number";
    return cycle;
  }
  if (!(K > 0)) {
    cycle.absent = "no attracting cycle for K <= 0";
    return cycle;
  }
  if (!(K <= kReferenceMaxK)) {
    cycle.absent = "not computed for K > 100";
    return cycle;
  }
  // The fixed point of the return map P, by the secant method from near the known amplitude.
  // P(x) − x has a slope of order K at the root: for small K the root would carry the
  // integration's error divided by K (3.8e-5 off at K = 1e-11). There the root of the energy
  // gained over one return is sought instead, w = (P(x)² − x²) / 2K: the same root, a slope
  // near −4π at every small K, and w integrated as a quantity of its own to the tolerance.
  const bool energy = K < kEnergyFormBelow;
  const int components = energy ? 3 : 2;
  Gap gap{2, 2};
  auto gain = [&](double x) {
    const Return r = FirstReturn(K, x, components, nullptr, gap);
    gap = {r.reachX / 400, r.reachY / 400};
    return energy ? r.w : r.x - x;
  };
  double a = 2, fa = gain(a);
  double b = 2.01, fb = gain(b);
  for (int i = 0; i < 50 && fb != fa && std::fabs(b - a) > 1e-14; ++i) {
    const double c = b - fb * (b - a) / (fb - fa);
    a = b;
    fa = fb;
    b = c;
    fb = gain(b);
  }
  // Once more from the root, keeping the points: 1/400 of the extent apart in x and in y, a
  // few thousand at every K.
  auto points = std::make_shared<std::vector<CyclePoint>>();
  const Return r = FirstReturn(K, b, components, points.get(), gap);
  if (!std::isfinite(r.x) || !std::isfinite(r.t)) {
    cycle.absent = "the computation failed";
    return cycle;
  }
  cycle.exists = true;
  cycle.period = r.t;
  cycle.amplitude = r.x;
  cycle.points = std::move(points);
  return cycle;
}

}  // namespace instruments
