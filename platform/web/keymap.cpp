// Browser key events to PC key codes. Named keys go by their `key` value, which already
// tells a keypad digit from a keypad cursor key by the Num Lock state; Alt+key and the Ctrl
// fallback go by the physical key, so they give the same code whatever the layout.
#include "platform/web/keymap.h"

#include <cstdint>

#include "platform/cp866.h"
#include "platform/keycodes.h"
#include "platform/platform.h"
#include "platform/utf8.h"

namespace webkeys {
namespace {

struct Named {
  std::string_view key;
  std::uint8_t scan;
};

constexpr Named kCursorKeys[] = {
    {"Home", pcscan::kHome},      {"ArrowUp", pcscan::kUp},        {"PageUp", pcscan::kPageUp},
    {"ArrowLeft", pcscan::kLeft}, {"ArrowRight", pcscan::kRight},  {"End", pcscan::kEnd},
    {"ArrowDown", pcscan::kDown}, {"PageDown", pcscan::kPageDown}, {"Insert", pcscan::kInsert},
    {"Delete", pcscan::kDelete},
};

// "F1".."F12" to 1..12, else 0.
int FunctionNumber(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
  int n = 0;
  for (const char c : key.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 12 ? n : 0;
}

// The letter of a physical letter key ("KeyA".."KeyZ"), 0..25, or -1.
int LetterKey(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return code[3] - 'A';
  return -1;
}

// The single code page 866 text character a key value types, or -1.
int TypedCharacter(std::string_view key) {
  std::size_t end = 0;
  if (key.empty() || !utf8::Decode(key, end) || end != key.size()) return -1;
  const auto bytes = cp866::FromUtf8(key);
  if (!bytes || bytes->size() != 1) return -1;
  const auto byte = static_cast<unsigned char>((*bytes)[0]);
  // Only text characters count, not the glyph symbols that stand for control codes.
  if (byte < 0x20 || byte == 0x7F || cp866::ToUtf8(*bytes) != key) return -1;
  return byte;
}

}  // namespace

Output KeyDown(const Event& e) {
  Output out;
  auto code = [&](int value) { out.codes += static_cast<char>(value); };
  auto extended = [&](int value) {
    out.codes += static_cast<char>(kExtended);
    code(value);
  };
  // AltGr arrives as Ctrl+Alt with the character it types.
  const bool altGr = e.ctrl && e.alt;
  const bool alt = e.alt && !altGr, ctrl = e.ctrl && !altGr;

  if (e.key == "PrintScreen" || e.code == "PrintScreen") {
    out.printScreen = !e.repeat;
    return out;
  }
  // Ctrl+Pause is Ctrl-Break; browsers report it as Pause or as Cancel.
  if (e.key == "Cancel" || ((e.key == "Pause" || e.code == "Pause") && e.ctrl)) {
    out.ctrlBreak = true;
    return out;
  }
  if (e.key == "Enter") return code(kEnter), out;
  if (e.key == "Escape") return code(kEsc), out;
  if (e.key == "Backspace") return code(kBackspace), out;
  if (e.key == "Tab") return e.shift ? extended(pcscan::kShiftTab) : code('\t'), out;
  if (const int n = FunctionNumber(e.key)) return extended(pcscan::FunctionKey(n, e.shift, ctrl, alt)), out;
  for (const Named& named : kCursorKeys) {
    if (e.key == named.key) return extended(named.scan), out;
  }
  if (alt) {
    if (const int letter = LetterKey(e.code); letter >= 0) return extended(pcscan::kLetter[letter]), out;
    if (e.code.size() == 6 && e.code.substr(0, 5) == "Digit" && e.code[5] >= '0' && e.code[5] <= '9') {
      return extended(pcscan::kAlt1 + (e.code[5] == '0' ? 9 : e.code[5] - '1')), out;
    }
    if (e.code == "Minus") return extended(pcscan::kAltMinus), out;
    if (e.code == "Equal") return extended(pcscan::kAltEquals), out;
    return out;
  }
  if (ctrl) {
    // The Latin letter on the key when the layout has one, else the physical letter key.
    if (e.key.size() == 1 && ((e.key[0] | 0x20) >= 'a' && (e.key[0] | 0x20) <= 'z')) {
      return code((e.key[0] | 0x20) - 'a' + 1), out;
    }
    if (const int letter = LetterKey(e.code); letter >= 0) return code(letter + 1), out;
    return out;
  }
  if (const int typed = TypedCharacter(e.key); typed >= 0) code(typed);
  return out;
}

}  // namespace webkeys
