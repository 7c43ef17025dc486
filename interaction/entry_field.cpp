// The numeric entry field.
#include "interaction/entry_field.h"

#include <cstdint>

#include "display/panel.h"
#include "interaction/quit.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t kMaxLength = 13;

void Redraw(int x, int y, const std::string& prompt, const std::string& text) {
  DrawPanel();
  OutTextXY(x, y, prompt + text);
}

}  // namespace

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

Real ReadNumber(int x, int y, const std::string& prompt) {
  bool point = false;
  DrawPanel();
  std::string text;
  OutTextXY(x, y, prompt);

  for (;;) {
    const std::uint8_t key = ReadKey();
    bool changed = true;
    if (key == kEnter) {
      break;
    } else if (key == kExtended) {
      ReadKey();  // the scan code: an arrow or function key is no character here
      changed = false;
    } else if (key == kQuit) {
      QuitWithBeep();
    } else if (key == kEsc) {
      text.clear();
      point = false;
    } else if (key == '-' && text.empty()) {
      text.push_back('-');
    } else if (key == '.' && !text.empty() && text.size() <= kMaxLength - 2 && !point) {
      point = true;
      text.push_back('.');
    } else if (key >= '0' && key <= '9' && text.size() < kMaxLength) {
      text.push_back(static_cast<char>(key));
    } else if (key == kBackspace) {
      if (!text.empty() && text.back() == '.') point = false;
      if (!text.empty()) text.pop_back();
    } else {
      changed = false;
    }
    if (changed) Redraw(x, y, prompt, text);
  }

  const Real value = EntryTextToReal(text);
  DrawPanel();  // wipes the prompt line; the caller stores the value afterwards
  return value;
}
