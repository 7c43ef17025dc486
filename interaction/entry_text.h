// The entry field's texts and the Reals they give, both ways.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/real.h"

// The value of an entry text: the integer made of all its digits divided once, correctly
// rounded, by 10 to the number of digits after the "."; a leading "-" is applied last, so
// "-0", "-0.00" and "-." give negative zero, while "" and "-" alone give +0. The text must have
// the field's shape, with the integer of its digits fitting 64 bits and at most 27 digits
// after the "." (so that the power of ten is exact).
Real EntryTextToReal(std::string_view text);

// The shortest text the entry field can type (at most 13 characters) whose value is exactly
// this Real, bit for bit; none for a value no such text gives (most values a pick sets).
std::optional<std::string> EntryTextFor(Real value);
