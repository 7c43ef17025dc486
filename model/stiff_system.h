// What the two stiff solutions share (the true cycle's and the true orbit's, Boost.Odeint's
// Rosenbrock stepper): the oscillator with its Jacobian, and the control of the step's size.
#pragma once

#include <algorithm>
#include <boost/numeric/odeint.hpp>
#include <cmath>
#include <cstddef>

#include "model/scheme.h"

namespace instruments::stiff {

namespace odeint = boost::numeric::odeint;
using Vector = boost::numeric::ublas::vector<double>;
using Matrix = boost::numeric::ublas::matrix<double>;

constexpr double kTolerance = 1e-13;

// The oscillator, and where the state has a third component w, with w' = y²(1 − x²): the
// energy E = (x² + y²)/2 has E' = K·w', so w over one return is the energy gained over K.
struct System {
  double K;
  void operator()(const Vector& u, Vector& du, double) const {
    const double x = u[0], y = u[1];
    du[0] = y;
    du[1] = scheme::RhsY<double>{K}(x, y);
    if (u.size() > 2) du[2] = y * y * (1 - x * x);
  }
};

struct Jacobian {
  double K;
  void operator()(const Vector& u, Matrix& J, double, Vector& dfdt) const {
    const double x = u[0], y = u[1];
    J(0, 0) = 0;
    J(0, 1) = 1;
    J(1, 0) = -2 * K * x * y - 1;
    J(1, 1) = K * (1 - x * x);
    dfdt[0] = dfdt[1] = 0;
    if (u.size() > 2) {
      J(0, 2) = J(1, 2) = J(2, 2) = 0;
      J(2, 0) = -2 * x * y * y;
      J(2, 1) = 2 * y * (1 - x * x);
      dfdt[2] = 0;
    }
  }
};

// The step's error against the tolerance (absolute and relative), as the root mean square over
// the components that are integrated; the step is accepted at 1 or less.
inline double ErrorRatio(const Vector& before, const Vector& after, const Vector& error) {
  double sum = 0;
  const std::size_t n = before.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double scale = kTolerance + kTolerance * std::max(std::fabs(before[i]), std::fabs(after[i]));
    const double e = error[i] / scale;
    sum += e * e;
  }
  return std::sqrt(sum / static_cast<double>(n));
}

// What to divide the step size by after a step with this error ratio. The estimate of the
// local error grows as h⁴, so ratio^(1/4) (two square roots: no pow, whose last bits vary
// between C libraries) scales it to the tolerance; aim at 0.9 of it, and change the step by a
// factor of 5 at most either way. A ratio that is not a number shrinks the step the most.
inline double Shrink(double ratio) {
  const double s = std::sqrt(std::sqrt(ratio)) / 0.9;
  if (!(s <= 5)) return 5;
  return s < 0.2 ? 0.2 : s;
}

}  // namespace instruments::stiff
