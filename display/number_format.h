// Text of a Real for the panel: fixed form with a set number of decimals, or exponent form
// for magnitudes of 10^36 and more, always from the value's 18 significant digits.
#pragma once

#include <string>

#include "model/real.h"

// Fixed form: optional "-", integer part, ".", exactly `decimals` decimals (1..18), rounded
// half away from zero from the 18-digit form. Exponent form: " " or "-", then
// "d.ddddddddddddddddE+dddd" with all 18 digits whatever `decimals` is. Non-finite values give
// "+INF", "-INF" or "NAN". The text is padded on the left with blanks to `width`, never cut.
std::string RealToText(Real value, int width, int decimals);
