// The strip's lines on what the equation does beside what the plot shows: the equilibrium at
// the origin, why the plotted orbit does not go round, and the plotted orbit's recent motion
// they are read from.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/observer.h"
#include "model/reference_solver.h"
#include "model/true_orbit_follower.h"

namespace strip {

// The equilibrium (0, 0) for this K: its type and the eigenvalues of the linearisation there,
// λ² − Kλ + 1 = 0, λ = K/2 ± √(K²/4 − 1).
struct Equilibrium {
  enum Type {
    Centre,
    StableFocus,
    UnstableFocus,
    StableNode,
    UnstableNode,
    StableDegenerate,
    UnstableDegenerate,
    Unknown
  };
  Type type = Unknown;
  double re = 0, im = 0;        // a focus or centre: re ± im·i
  double large = 0, small = 0;  // a node: the two real eigenvalues, larger magnitude first
};
Equilibrium EquilibriumAt(double K);
// "origin (0, 0): unstable focus, eigenvalues 0.25 + 0.9682i, 0.25 - 0.9682i"
std::string OriginLine(double K);

// A relative difference as a signed percentage: "+129 %".
std::string Percent(double relative);

// The plotted orbit's motion in x over its last complete block of kBlock steps: x moves at
// y + h/2 in each step of the scheme (x + y·h + h²/2), so this is the mean of y + h/2 over the
// block, weighted by h. It costs a count per step; the block's time comes from the cycle
// instruments' clock at its end.
class MotionWatch {
 public:
  static constexpr std::uint32_t kBlock = 1024;
  void Restart(const ProgramState& s);
  // After each accepted step, with the orbit's time after it.
  template <class Clock>
  void Step(const ProgramState& s, const Clock& clock) {
    if (++count_ == kBlock) Close(s, clock.Time());
  }
  bool Known() const { return known_; }
  double X() const { return x_; }          // x at the end of the block
  double Y() const { return y_; }          // y there
  double Speed() const { return speed_; }  // Δx / Δt over the block
  double H() const { return h_; }          // its mean step

 private:
  void Close(const ProgramState& s, Real t);
  std::uint32_t count_ = 0;
  Real start_ = 0, startT_ = 0;
  bool known_ = false;
  double x_ = 0, y_ = 0, speed_ = 0, h_ = 0;
};

// The true cycle's y at x on the branch nearest y (the segments of points that cross x);
// false where none crosses.
bool CycleYAt(std::span<const instruments::CyclePoint> points, double x, double y, double& out);

// Why the orbit does not go round, from its motion: stalled where x moves at less than half
// the true speed there ("stalled: x moves at y + h/2 = -0.0014, true y -0.0151 (h 0.0275):
// lower E, W"), at most 80 characters. trueY: the true cycle's y at the plotted x, if known.
std::string StallLine(const MotionWatch& motion, const double* trueY);

// The true orbit beside the plotted one: "true orbit: 0.23 from the plotted point at t 15.5",
// "true orbit: at rest at the equilibrium (0, 0)", where it stops and why, or how far its
// computation has got.
std::string TrueOrbitLine(const instruments::TrueOrbitFollower::Status& status);

}  // namespace strip
