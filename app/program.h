// Start-up, the main loop and the orderly exit.
#pragma once

#include <cstdint>

#include "model/real.h"

// The whole program: start-up, then the main loop until an exit ends it.
void RunProgram();

// Leaves graphics, releases the panel backup, beeps 160 Hz for 100 ms and ends with code 0.
[[noreturn]] void QuitWithBeep();

// The key that ends the program from the menu and from the entry field.
constexpr std::uint8_t kQuit = '~';

// Plots one phase point through the screen mapping, light red, when its pixel is on screen.
void PlotPoint(Real x, Real y);
