// The program-wide values: the phase point, the parameters, the step and the panel backup.
#pragma once

#include <cstdint>

#include "model/real.h"

struct ProgramState {
  Real X, Y;                // phase point
  Real K;                   // oscillator parameter
  Real Sx, Sy;              // screen scales, pixels per unit
  Real X0, Y0;              // start point
  Real EpsilonX, EpsilonY;  // error tolerances
  Real Step;                // size of the next integration step
  void* PanelBackup;        // saved screen under the panel
  std::int32_t PanelBackupSize;
};

extern ProgramState state;

// The values the program starts with: the scales, the start point (0, 0), the first step, the
// tolerances and K.
void SetDefaults();
