// Adaptive third-order Kutta step for the Van der Pol oscillator.
//
// Each line is one rounded Real operation, in the grouping the scheme prescribes; the
// formula stands in a comment above the lines that compute it. f is a right-hand side,
// u its first argument (the other coordinate), v its second (its own coordinate), h = Step.
#include "model/integrator.h"

#include <limits>

#include "model/fast_step.h"
#include "model/soft_fast_step.h"
#include "model/state.h"

Real RhsX(Real a, Real) { return a; }

namespace {

// ((K·b)·(1 − a·a)) − a
[[gnu::always_inline]] inline Real InlineRhsY(Real a, Real b) {
  const Real p = state.K * b;
  const Real q = a * a;
  const Real r = 1 - q;
  const Real s = p * r;
  return s - a;
}

}  // namespace

Real RhsY(Real a, Real b) { return InlineRhsY(a, b); }

Real StepResetValue() {
  static const Real value = RealFromBits(0x3F91, 0xA6274BBDD0FADD61);
  return value;
}

namespace {

using Rhs = Real (*)(Real, Real);

// Increment = ((4·k2 + k1) + k3) / 6
[[gnu::always_inline]] inline Real InlineIncrement(Real k1, Real k2, Real k3) {
  const Real fourK2 = 4 * k2;
  Real sum = fourK2 + k1;
  sum = sum + k3;
  return sum / 6;
}
inline Real Increment(Real k1, Real k2, Real k3) { return InlineIncrement(k1, k2, k3); }

// Trial half-step A, from u and v.
template <Rhs f>
inline Real HalfStepA(Real u, Real v, Real h) {
  // k1 = (f(u, v)·h) / 2
  Real k1 = f(u, v) * h;
  k1 = k1 / 2;
  // k2 = (f(u + h, v + k1/2)·h) / 2
  const Real uPlusH = u + h;
  const Real halfK1 = k1 / 2;
  const Real v2 = v + halfK1;
  Real k2 = f(uPlusH, v2) * h;
  k2 = k2 / 2;
  // k3 = (f(u + h, (v − k1) + 2·k2)·h) / 2
  const Real vMinusK1 = v - k1;
  const Real twoK2 = 2 * k2;
  const Real v3 = vMinusK1 + twoK2;
  Real k3 = f(uPlusH, v3) * h;
  k3 = k3 / 2;
  return Increment(k1, k2, k3);
}

// Trial half-step B, from HalfBase = h/2 + u and the same v as half-step A.
template <Rhs f>
inline Real HalfStepB(Real HalfBase, Real v, Real h) {
  // k1 = (f(HalfBase, v)·h) / 2
  Real k1 = f(HalfBase, v) * h;
  k1 = k1 / 2;
  // k2 = (f(h/2 + HalfBase, v + k1/2)·h) / 2
  const Real halfH = h / 2;
  const Real u2 = halfH + HalfBase;
  const Real halfK1 = k1 / 2;
  const Real v2 = v + halfK1;
  Real k2 = f(u2, v2) * h;
  k2 = k2 / 2;
  // k3 = (f(h/2 + HalfBase, (v − k1) + 2·k2)·h) / 2
  const Real vMinusK1 = v - k1;
  const Real twoK2 = 2 * k2;
  const Real v3 = vMinusK1 + twoK2;
  Real k3 = f(u2, v3) * h;
  k3 = k3 / 2;
  return Increment(k1, k2, k3);
}

// The full (accepted) step from u and v; returns the new v.
template <Rhs f>
inline Real FullStep(Real u, Real v, Real h) {
  // k1 = f(u, v)·h
  const Real k1 = f(u, v) * h;
  // k2 = f(h/2 + u, v + k1/2)·h
  const Real halfH = h / 2;
  const Real u2 = halfH + u;
  const Real halfK1 = k1 / 2;
  const Real v2 = v + halfK1;
  const Real k2 = f(u2, v2) * h;
  // k3 = f(u + h, (v − k1) + 2·k2)·h
  const Real uPlusH = u + h;
  const Real vMinusK1 = v - k1;
  const Real twoK2 = 2 * k2;
  const Real v3 = vMinusK1 + twoK2;
  const Real k3 = f(uPlusH, v3) * h;
  // v + Increment
  return v + InlineIncrement(k1, k2, k3);
}

struct Estimates {
  Real ErrorX, ErrorY;
};

// Two half-steps per coordinate from (X, Y); only their error estimates are kept.
inline Estimates Trial(Real h) {
  const Real X = state.X;
  const Real Y = state.Y;
  const Real halfH = h / 2;
  // x: f = RhsX, u = Y, v = X
  Real HalfBase = halfH + Y;
  const Real XMid = X + HalfStepA<RhsX>(Y, X, h);
  const Real X2 = XMid + HalfStepB<RhsX>(HalfBase, X, h);
  // ErrorX = |(X2 − X) / 7|
  const Real dx = X2 - X;
  const Real ErrorX = fabs(dx / 7);
  // y: f = RhsY, u = X, v = Y
  HalfBase = halfH + X;
  const Real YMid = Y + HalfStepA<RhsY>(X, Y, h);
  const Real Y2 = YMid + HalfStepB<RhsY>(HalfBase, Y, h);
  // ErrorY = |(Y2 − Y) / 7|
  const Real dy = Y2 - Y;
  const Real ErrorY = fabs(dy / 7);
  return {ErrorX, ErrorY};
}

}  // namespace

void PlainIntegrateStep() {
  Estimates e;
  for (;;) {
    e = Trial(state.Step);
    const bool halve = e.ErrorX > state.EpsilonX || e.ErrorY > state.EpsilonY;
    if (halve) state.Step = state.Step / 2;
    if (state.Step == 0) {
      state.Step = StepResetValue();
      break;
    }
    if (!halve) break;
  }
  // Doubling: either axis alone suffices. A doubling that would overflow is not made, so
  // Step stays positive and finite.
  const Real sixteenErrorX = 16 * e.ErrorX;
  const Real sixteenErrorY = 16 * e.ErrorY;
  if (sixteenErrorX < state.EpsilonX || sixteenErrorY < state.EpsilonY) {
    const Real doubled = state.Step * 2;
    if (doubled <= std::numeric_limits<Real>::max()) state.Step = doubled;
  }
  AcceptedStep();
}

void AcceptedStep() {
  // x first, then y from the new x.
  const Real h = state.Step;
  state.X = FullStep<RhsX>(state.Y, state.X, h);
  state.Y = FullStep<InlineRhsY>(state.X, state.Y, h);
}

// The fast step where the machine has it; it gives the same bits and falls back to the plain one.
void IntegrateStep() {
#if defined(VDP_FAST_STEP)
  FastIntegrateStep();
#elif defined(VDP_SOFT_FAST_STEP)
  SoftFastIntegrateStep();
#else
  PlainIntegrateStep();
#endif
}
