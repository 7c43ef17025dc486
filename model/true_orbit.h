// The true solution of the Van der Pol oscillator from a start point, for any K: Boost.Odeint's
// Rosenbrock method (stiff-capable, as the true cycle's) with its dense output, advanced on
// demand. The solver's steps do not depend on the times asked for: it steps past each one and
// reads the point off the step's dense output, so the same start gives the same values however
// the times are spread over calls. Only +, -, *, / and sqrt go into the values, all correctly
// rounded: every build gives the same digits.
//
// It is a piece of work a caller runs in chunks: Step makes one step of the solver, At as many
// as the time asked for needs. Where the solution cannot be followed (|x| or |y| beyond
// kTrueOrbitBound, a step too small to move t, a value that is not a number) it stops there
// for good and says why.
#pragma once

#include <memory>
#include <string>

namespace instruments {

constexpr double kTrueOrbitBound = 1e6;

class TrueOrbit {
 public:
  TrueOrbit(double K, double x0, double y0);
  ~TrueOrbit();
  TrueOrbit(TrueOrbit&&) noexcept;
  TrueOrbit& operator=(TrueOrbit&&) noexcept;

  // The true point at time t, t at least every t asked before (an earlier t is taken as the
  // latest); false when the solution could not be followed up to t (Why says why).
  bool At(double t, double& x, double& y);

  // One step of the solver beyond Reached(); false once the solution is lost.
  bool Step();
  // The step last made runs from Previous() to Reached(); Dense gives the point at a t in it.
  double Previous() const;
  double Reached() const;
  void Dense(double t, double& x, double& y) const;

  // From the equilibrium (0, 0): the solution stays there, exactly, and no step is made.
  bool AtRest() const { return atRest_; }
  bool Lost() const { return !why_.empty(); }
  // Why the solution could not be followed beyond Reached(), within 50 characters.
  const std::string& Why() const { return why_; }

 private:
  struct Solver;
  std::unique_ptr<Solver> solver_;
  bool atRest_ = false;
  std::string why_;
};

}  // namespace instruments
