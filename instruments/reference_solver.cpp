#include "instruments/reference_solver.h"

#include <boost/numeric/odeint.hpp>
#include <array>
#include <cmath>

namespace instruments {

namespace {

namespace odeint = boost::numeric::odeint;
using Vector = boost::numeric::ublas::vector<double>;
using Matrix = boost::numeric::ublas::matrix<double>;

constexpr double kTolerance = 1e-13;

struct System {
  double K;
  void operator()(const Vector& u, Vector& du, double) const {
    du[0] = u[1];
    du[1] = K * u[1] * (1 - u[0] * u[0]) - u[0];
  }
};

struct Jacobian {
  double K;
  void operator()(const Vector& u, Matrix& J, double, Vector& dfdt) const {
    J(0, 0) = 0;
    J(0, 1) = 1;
    J(1, 0) = -2 * K * u[0] * u[1] - 1;
    J(1, 1) = K * (1 - u[0] * u[0]);
    dfdt[0] = dfdt[1] = 0;
  }
};

// From a point just above the section, the time and x where the orbit reaches y = 0, with y
// as the independent variable: d(x, t)/dy = (y, 1) / (dy/dt). dy/dt = -x < 0 on the section,
// so this short piece is regular however stiff the system is elsewhere.
void LandOnSection(double K, double x, double y, double t, double& xOut, double& tOut) {
  using Pair = std::array<double, 2>;
  Pair u{x, t};
  auto f = [K](const Pair& v, Pair& dv, double yy) {
    const double dy = K * yy * (1 - v[0] * v[0]) - v[0];
    dv[0] = yy / dy;
    dv[1] = 1 / dy;
  };
  odeint::integrate_adaptive(odeint::make_controlled<odeint::runge_kutta_fehlberg78<Pair>>(1e-16, 1e-16), f, u, y,
                             0.0, -y / 8);
  xOut = u[0];
  tOut = u[1];
}

struct Return {
  double x, t;
};

// The first return to the section y = 0, x > 0 from (x0, 0): the x and the time it takes.
Return FirstReturn(double K, double x0) {
  auto stepper = odeint::make_dense_output(kTolerance, kTolerance, odeint::rosenbrock4<double>());
  Vector u(2);
  u[0] = x0;
  u[1] = 0;
  stepper.initialize(u, 0.0, 1e-3 / (1 + K));
  for (int i = 0; i < 10'000'000; ++i) {
    const auto [t0, t1] = stepper.do_step(std::make_pair(System{K}, Jacobian{K}));
    const Vector& now = stepper.current_state();
    const Vector& before = stepper.previous_state();
    if (before[1] > 0 && now[1] <= 0) {
      // Find a point of the step just above the section, then finish the way there on y.
      double low = t0, high = t1;
      Vector v(2);
      for (int j = 0; j < 60; ++j) {
        const double mid = (low + high) / 2;
        stepper.calc_state(mid, v);
        (v[1] > 0 ? low : high) = mid;
      }
      stepper.calc_state(low, v);
      if (!(v[1] > 0)) {
        v = before;
        low = t0;
      }
      Return r{};
      LandOnSection(K, v[0], v[1], low, r.x, r.t);
      return r;
    }
  }
  return {NAN, NAN};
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
  // The fixed point of the return map, by the secant method from near the known amplitude.
  double a = 2, fa = FirstReturn(K, a).x - a;
  double b = 2.01, fb = FirstReturn(K, b).x - b;
  for (int i = 0; i < 50 && fb != fa && std::fabs(b - a) > 1e-14; ++i) {
    const double c = b - fb * (b - a) / (fb - fa);
    a = b;
    fa = fb;
    b = c;
    fb = FirstReturn(K, b).x - b;
  }
  const Return r = FirstReturn(K, b);
  if (!std::isfinite(r.x) || !std::isfinite(r.t)) {
    cycle.absent = "the computation failed";
    return cycle;
  }
  cycle.exists = true;
  cycle.period = r.t;
  cycle.amplitude = r.x;
  return cycle;
}

}  // namespace instruments
