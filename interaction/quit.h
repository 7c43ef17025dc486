// The orderly end of the program, which the plot, the menu and the entry field all reach.
#pragma once

#include <cstdint>

// The key that ends the program from the menu and from the entry field.
constexpr std::uint8_t kQuit = '~';

// Leaves graphics, releases the panel backup, beeps 160 Hz for 100 ms and ends with code 0.
[[noreturn]] void QuitWithBeep();
