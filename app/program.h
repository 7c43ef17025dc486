// Start-up, the main loop and the orderly exit.
#pragma once

#include <cstdint>

#include "model/real.h"

// The whole program: start-up, then the main loop until an exit ends it.
void RunProgram();

// Plots one phase point through the screen mapping, light red, when its pixel is on screen.
void PlotPoint(Real x, Real y);
