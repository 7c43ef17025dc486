// The Van der Pol right-hand sides and one adaptive step of the third-order Kutta scheme.
#pragma once

#include "model/real.h"

// dx/dt = y: returns its first argument; called as RhsX(y, x).
Real RhsX(Real a, Real b);
// dy/dt = K*y*(1 - x*x) - x; called as RhsY(x, y).
Real RhsY(Real a, Real b);

// Advances (state.X, state.Y) by exactly one accepted step, adapting state.Step.
void IntegrateStep();
// The step as defined, one rounded operation after another: what IntegrateStep gives.
void PlainIntegrateStep();
// The step's last part: X, then Y from the new X, advanced by the current Step.
void AcceptedStep();

// The value a Step that halved to zero starts again from: 1 ulp below the Real nearest 1e-33.
Real StepResetValue();
