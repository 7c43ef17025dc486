// Start-up, the main loop and the orderly exit.
#pragma once

#include <cstdint>

// The whole program: start-up, then the main loop until an exit ends it.
void RunProgram();

// Plots one phase point through the screen mapping, light red, when its pixel is on screen.
void PlotPoint(long double x, long double y);
