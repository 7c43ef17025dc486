// Adaptive third-order Kutta step for the Van der Pol oscillator: the trial of two half-steps
// that decides the step size, and the accepted step (their formulas are in model/scheme.h).
#include "model/integrator.h"

#include <limits>

#include "model/fast_step.h"
#include "model/scheme.h"
#if VDP_SOFT_REAL
#include "model/soft_normal.h"
#endif
#include "model/state.h"

Real RhsX(Real a, Real b) { return scheme::RhsX{}(a, b); }

Real RhsY(Real a, Real b) { return scheme::RhsY<Real>{state.K}(a, b); }

Real StepResetValue() {
  static const Real value = RealFromBits(0x3F91, 0xA6274BBDD0FADD61);
  return value;
}

namespace {

struct Estimates {
  Real ErrorX, ErrorY;
};

// Two half-steps per coordinate from (X, Y); only their error estimates are kept.
inline Estimates Trial(Real h) {
  const Real X = state.X;
  const Real Y = state.Y;
  const Real halfH = h / 2;
  const scheme::RhsX rhsX;
  const scheme::RhsY<Real> rhsY{state.K};
  // x: f = RhsX, u = Y, v = X; half-step A from u1 = Y, u2 = Y + h, B from u1 = HalfBase,
  // u2 = h/2 + HalfBase
  Real HalfBase = halfH + Y;
  const Real XMid = X + scheme::HalfStep(rhsX, Y, Y + h, X, h);
  const Real X2 = XMid + scheme::HalfStep(rhsX, HalfBase, halfH + HalfBase, X, h);
  // ErrorX = |(X2 − X) / 7|
  const Real dx = X2 - X;
  const Real ErrorX = fabs(dx / 7);
  // y: f = RhsY, u = X, v = Y; half-steps A and B likewise
  HalfBase = halfH + X;
  const Real YMid = Y + scheme::HalfStep(rhsY, X, X + h, Y, h);
  const Real Y2 = YMid + scheme::HalfStep(rhsY, HalfBase, halfH + HalfBase, Y, h);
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

namespace {

// The accepted step's dy/dt, inlined with its operations: a call would pass each software
// Real through memory (wasm), which costs more than the five operations.
template <class T>
struct InlineRhsY {
  const T& K;
  [[gnu::always_inline, gnu::flatten]] T operator()(T a, T b) const { return scheme::RhsY<T>{K}(a, b); }
};

}  // namespace

#if VDP_SOFT_REAL
namespace {

// The accepted step on the software Real in full, for the few steps that leave its common
// cases: a function of its own, so that the common path stays a small one.
[[gnu::noinline, gnu::flatten]] void FullAcceptedStep() {
  scheme::FullSteps(state.X, state.Y, InlineRhsY<Real>{state.K}, state.Step);
}

}  // namespace

[[gnu::flatten]] void AcceptedStep() {
  // First on the software Real's common cases alone, which nearly every step stays in; the
  // step is made again in full when any operation left them.
  SoftNormal X = state.X, Y = state.Y;
  const SoftNormal K = state.K;
  scheme::FullSteps(X, Y, InlineRhsY<SoftNormal>{K}, SoftNormal(state.Step));
  if (X.Ok() && Y.Ok()) [[likely]] {
    state.X = X.Value();
    state.Y = Y.Value();
    return;
  }
  FullAcceptedStep();
}
#else
[[gnu::flatten]] void AcceptedStep() { scheme::FullSteps(state.X, state.Y, InlineRhsY<Real>{state.K}, state.Step); }
#endif

// The fast step where the machine has it; it gives the same bits and falls back to the plain one.
void IntegrateStep() {
#if defined(VDP_FAST_STEP) || defined(VDP_SOFT_FAST_STEP)
  FastIntegrateStep();
#else
  PlainIntegrateStep();
#endif
}
