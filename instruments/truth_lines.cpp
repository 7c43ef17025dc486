/*
 * Puts facts about the equation and the plotted orbit into short lines of text. EquilibriumAt
 * classifies the origin and OriginLine words the result. MotionWatch measures the orbit's progress
 * in x block by block, and StallLine sets that against a true y, which CycleYAt can supply.
 * TrueOrbitLine works from a follower's status alone.
 */
#include "instruments/truth_lines.h"

#include <cmath>
#include <cstdio>

namespace strip {

namespace {

// The text is cut at 95 characters. Values the format does not use are ignored, so one helper
// serves one to three numbers.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

// The sign of K decides stability and |K|/2 against 1 decides the kind. A K that is infinite or
// not a number leaves the type Unknown.
Equilibrium EquilibriumAt(double K) {
  Equilibrium e;
  if (!std::isfinite(K)) return e;
  const double half = std::fabs(K) / 2;
  const bool stable = K < 0;
  if (K == 0) {
    e.type = Equilibrium::Centre;
    e.im = 1;
  } else if (half < 1) {
    // re ± i·√(1 − K²/4), the root as a product that cannot cancel.
    e.type = stable ? Equilibrium::StableFocus : Equilibrium::UnstableFocus;
    // For K = 1.2, half is 0.6 and the root √0.4·√1.6 = 0.8, giving 0.6 ± 0.8i.
    e.re = K / 2;
    e.im = std::sqrt(1 - half) * std::sqrt(1 + half);
  } else if (half == 1) {
    e.type = stable ? Equilibrium::StableDegenerate : Equilibrium::UnstableDegenerate;
    e.large = e.small = K / 2;
  } else {
    // The product of the two is 1: the small one as 1/large, without the cancellation of
    // K/2 − √(K²/4 − 1), and without K² (which overflows before K does).
    e.type = stable ? Equilibrium::StableNode : Equilibrium::UnstableNode;
    // For K = 2.5, half is 1.25 and root is 0.5 · 1.5 = 0.75, so large is 2 and small 0.5; K =
    // -2.5 gives -2 and -0.5.
    const double root = std::sqrt(half - 1) * std::sqrt(half + 1);
    e.large = std::copysign(half + root, K);
    e.small = 1 / e.large;
  }
  return e;
}

std::string OriginLine(double K) {
  const Equilibrium e = EquilibriumAt(K);
  const std::string head = "origin (0, 0): ";
  switch (e.type) {
    case Equilibrium::Centre:
      return head + "centre (K 0), eigenvalues i and -i";
    case Equilibrium::StableFocus:
    case Equilibrium::UnstableFocus:
      // The font has no ±: both of the pair.
      return head + (e.type == Equilibrium::StableFocus ? "stable" : "unstable") + " focus, eigenvalues " +
             Format("%.4g + %.4gi, %.4g", e.re, e.im, e.re) + Format(" - %.4gi", e.im);
    case Equilibrium::StableDegenerate:
    case Equilibrium::UnstableDegenerate:
      return head + (e.type == Equilibrium::StableDegenerate ? "stable" : "unstable") +
             " degenerate node, eigenvalue " + Format("%.4g", e.large) + " (double)";
    case Equilibrium::StableNode:
    case Equilibrium::UnstableNode:
      return head + (e.type == Equilibrium::StableNode ? "stable" : "unstable") + " node, eigenvalues " +
             Format("%.4g and %.4g", e.large, e.small);
    case Equilibrium::Unknown:
      break;
  }
  return head + (std::isnan(K) ? "K is not a number" : "K is infinite");
}

std::string Percent(double relative) { return Format("%+.3g %%", 100 * relative); }

// Drops the unfinished block and hides the old results through known_. startT_ = 0 relies on the
// clock passed to Step starting from 0 with the orbit.
void MotionWatch::Restart(const ProgramState& s) {
  count_ = 0;
  start_ = s.X;
  startT_ = 0;
  known_ = false;
}

void MotionWatch::Close(const ProgramState& s, Real t) {
  const Real span = t - startT_;
  x_ = static_cast<double>(s.X);
  y_ = static_cast<double>(s.Y);
  // The difference is taken in Real before narrowing, since the two x may be very close. It is a
  // net change: a block that goes out and comes back averages towards 0.
  speed_ = static_cast<double>((s.X - start_) / span);
  h_ = static_cast<double>(span / kBlock);
  known_ = true;
  count_ = 0;
  start_ = s.X;
  startT_ = t;
}

// The points form a closed curve, the last joined to the first. out is written only when a segment
// crosses x, so it needs no starting value. With crossings at 1.5 and -1.2 and y = -0.2, the
// distances are 1.7 and 1, and -1.2 is chosen.
bool CycleYAt(std::span<const instruments::CyclePoint> points, double x, double y, double& out) {
  bool found = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const instruments::CyclePoint& a = points[i];
    const instruments::CyclePoint& b = points[(i + 1) % points.size()];
    if (!((a.x <= x && x <= b.x) || (b.x <= x && x <= a.x))) continue;
    // A vertical segment gives its first end's y, as interpolating would divide by zero.
    const double at = a.x == b.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    if (!found || std::fabs(at - y) < std::fabs(out - y)) out = at;
    found = true;
  }
  return found;
}

std::string StallLine(const MotionWatch& motion, const double* trueY) {
  if (!motion.Known()) return "not gone round: too few steps yet to say why";
  const std::string moves = Format("x moves at y + h/2 = %.2g", motion.Speed());
  const std::string h = Format("(h %.3g)", motion.H());
  // Magnitudes are compared, so direction plays no part: 0.0014 against 0.0151 / 2 = 0.00755
  // counts as stalled. Without a true y no stall is claimed.
  if (trueY && std::fabs(motion.Speed()) < std::fabs(*trueY) / 2)
    return "stalled: " + moves + Format(", true y %.3g ", *trueY) + h + ": lower E, W";
  if (trueY) return "not gone round: " + moves + Format(", true y %.3g ", *trueY) + h;
  return "not gone round: " + moves + " " + h;
}

// The order sets the priority: rest or a lost solution hides an earlier known point, and a known
// point is shown even while later times are still being computed. The distance is taken in the (x,
// y) plane: differences of 0.3 and 0.4 read as 0.5.
std::string TrueOrbitLine(const instruments::TrueOrbitFollower::Status& s) {
  if (s.atRest) return "true orbit: at rest at the equilibrium (0, 0)";
  if (s.lost) return "true orbit: stops, " + s.why;
  if (s.known)
    return Format("true orbit: %.3g from the plotted point at t %.6g", std::hypot(s.x - s.trueX, s.y - s.trueY), s.t);
  return Format("true orbit: computing, at t %.4g of %.4g", s.reached, s.wanted);
}

}  // namespace strip
