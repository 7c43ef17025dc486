// The numeric entry field inside the panel.
#pragma once

#include <string>
#include <string_view>

#include "model/real.h"

// Draws the panel and the prompt at (x, y) and reads a decimal number of at most 13
// characters (optional leading "-", digits, at most one "." after the first character) until
// Enter, redrawing the panel and the prompt with the text after every accepted edit. Esc
// empties the text, Backspace removes its last character, extended keys are dropped whole and
// "~" ends the program. Enter always returns a value.
Real ReadNumber(int x, int y, const std::string& prompt);

// The value of an entry text: the integer made of all its digits divided once, correctly
// rounded, by 10 to the number of digits after the "."; a leading "-" is applied last, so
// "-0", "-0.00" and "-." give negative zero, while "" and "-" alone give +0. The text must have
// the field's shape, with the integer of its digits fitting 64 bits and at most 27 digits
// after the "." (so that the power of ten is exact).
Real EntryTextToReal(std::string_view text);
