#include "model/state.h"

ProgramState state;

void SetDefaults() {
  state.Sx = 120;
  state.Sy = 45;
  state.X0 = 0;
  state.Y0 = 0;
  // 5e-14 and 0.0005 as the Reals nearest to them, by their bits on every build.
  state.Step = RealFromBits(0x3FD2, 0xE12E13424BB40E13);
  state.EpsilonX = RealFromBits(0x3FF4, 0x83126E978D4FDF3B);
  state.EpsilonY = state.EpsilonX;
  state.K = 2;
}
