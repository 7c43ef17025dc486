#include "interaction/entry_text.h"

#include <cstdint>

#include "interaction/settings.h"

Real EntryTextToReal(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return 0;  // "" and "-" are no numbers

  std::uint64_t digits = 0;
  int decimals = 0;
  bool afterPoint = false;
  for (const char c : text) {
    if (c == '.') {
      afterPoint = true;
    } else {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (afterPoint) ++decimals;
    }
  }
  // Both operands are exact (a power of ten up to 10^27 fits the 64-bit significand), so
  // the one division is the only rounding.
  Real power = 1;
  for (int i = 0; i < decimals; ++i) power *= 10;
  const Real magnitude = decimals == 0 ? static_cast<Real>(digits) : static_cast<Real>(digits) / power;
  return negative ? -magnitude : magnitude;
}

std::optional<std::string> EntryTextFor(Real value) {
  const RealBits bits = BitsOf(value);
  const bool negative = (bits.signExponent & 0x8000) != 0;
  const Real magnitude = negative ? -value : value;
  // Fewer decimals give shorter texts: the first that gives the value back is the shortest.
  // |value|·10^d rounded is the candidate's digits, give or take one for the rounding of the
  // product.
  Real power = 1;
  for (int decimals = 0; decimals <= 12; ++decimals, power *= 10) {
    const std::int64_t nearest = NearestInt64(magnitude * power);
    if (nearest < 0 || nearest > 9'999'999'999'999) break;  // too large, not finite, or no number
    for (std::int64_t n = nearest == 0 ? 0 : nearest - 1; n <= nearest + 1; ++n) {
      std::string digits = std::to_string(n);
      if (digits.size() <= static_cast<std::size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), '0');
      std::string text = negative ? "-" : "";
      text += digits.substr(0, digits.size() - decimals);
      if (decimals > 0) text += "." + digits.substr(digits.size() - decimals);
      std::string why;
      if (settings::Typeable(text, why) && BitsOf(EntryTextToReal(text)) == bits) return text;
    }
  }
  return std::nullopt;
}
