#include "views/cycle_trace.h"

#include <boost/numeric/odeint.hpp>
#include <cmath>

namespace views {

namespace {

namespace odeint = boost::numeric::odeint;
using Vector = boost::numeric::ublas::vector<double>;
using Matrix = boost::numeric::ublas::matrix<double>;

// Looser than the true cycle's own computation: the points only have to be right to far
// below a pixel at any scale the screen offers.
constexpr double kTolerance = 1e-10;
constexpr int kPointsPerStep = 8;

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

}  // namespace

std::vector<PhasePoint> TraceCycle(double K, double amplitude, double period) {
  std::vector<PhasePoint> points;
  if (!(K > 0 && std::isfinite(K) && amplitude > 0 && std::isfinite(amplitude) && period > 0 && std::isfinite(period)))
    return points;
  // The stiff-capable Rosenbrock method with dense output: at K = 100 the slow parts of the
  // cycle take long steps and the jumps short ones, and the interpolant fills each step.
  auto stepper = odeint::make_dense_output(kTolerance, kTolerance, odeint::rosenbrock4<double>());
  Vector u(2), v(2);
  u[0] = amplitude;
  u[1] = 0;
  stepper.initialize(u, 0.0, 1e-3 / (1 + K));
  points.push_back({amplitude, 0});
  while (stepper.current_time() < period && points.size() < 4'000'000) {
    const auto [t0, t1] = stepper.do_step(std::make_pair(System{K}, Jacobian{K}));
    const double end = std::fmin(t1, period);
    for (int i = 1; i <= kPointsPerStep; ++i) {
      const double t = t0 + (end - t0) * i / kPointsPerStep;
      stepper.calc_state(t, v);
      points.push_back({v[0], v[1]});
    }
  }
  return points;
}

}  // namespace views
