// The numeric entry field inside the panel.
#pragma once

#include <string>
#include <string_view>

#include "interaction/entry_text.h"
#include "model/real.h"

// Draws the panel and the prompt at (x, y) and reads a decimal number of at most 13
// characters (optional leading "-", digits, at most one "." after the first character) until
// Enter, redrawing the panel and the prompt with the text after every accepted edit. Esc
// empties the text, Backspace removes its last character, extended keys are dropped whole and
// "~" ends the program. Enter always returns a value.
Real ReadNumber(int x, int y, const std::string& prompt);
