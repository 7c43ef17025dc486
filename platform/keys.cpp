/*
 * Turns key presses and typed text into PC key codes, gathered in one Output. KeyDown handles the
 * keys whose code follows from the key and its modifiers; for a plain character key it adds
 * nothing and returns false, and the character comes through Type instead. Both append to the same
 * string, so codes stay in the order of the calls.
 */
#include "platform/keys.h"

#include "platform/cp866.h"
#include "platform/keycodes.h"
#include "platform/utf8.h"

namespace keys {
namespace {

// Relies on the enumerators between first and key being consecutive in Key, as do the range checks
// with Within.
constexpr int Index(Key key, Key first) { return static_cast<int>(key) - static_cast<int>(first); }
constexpr bool Within(Key key, Key first, Key last) { return key >= first && key <= last; }

// The cursor block in the order of Key, Home to Delete.
constexpr std::uint8_t kCursorScans[] = {pcscan::kHome,   pcscan::kUp,    pcscan::kPageUp, pcscan::kLeft,
                                         pcscan::kRight,  pcscan::kEnd,   pcscan::kDown,   pcscan::kPageDown,
                                         pcscan::kInsert, pcscan::kDelete};

}  // namespace

bool KeyDown(const Press& p, Output& out) {
  auto code = [&](int value) {
    out.codes += static_cast<char>(value);
    return true;
  };
  // Two codes for one key: Shift+Tab gives 0, then 15.
  auto extended = [&](int value) {
    out.codes += static_cast<char>(kExtended);
    return code(value);
  };
  const Key key = p.key;
  switch (key) {
    case Key::PrintScreen:
      if (!p.repeat) out.printScreen = true;
      return true;
    case Key::Pause:
      if (p.ctrl) out.ctrlBreak = true;
      return false;
    case Key::Break:
      out.ctrlBreak = true;
      return false;
    case Key::Enter:
      return code(kEnter);
    case Key::Escape:
      return code(kEsc);
    case Key::Backspace:
      return code(kBackspace);
    case Key::Tab:
      return p.shift ? extended(pcscan::kShiftTab) : code(kTab);
    case Key::Clear:
      return true;
    default:
      break;
  }
  if (Within(key, Key::F1, Key::F12))
    return extended(pcscan::FunctionKey(1 + Index(key, Key::F1), p.shift, p.ctrl, p.alt));
  if (Within(key, Key::Home, Key::Delete)) return extended(kCursorScans[Index(key, Key::Home)]);
  const bool letter = Within(key, Key::A, Key::Z);
  // Tested before Ctrl, so Alt wins when both are held.
  if (p.alt) {
    if (letter) return extended(pcscan::kLetter[Index(key, Key::A)]);
    // Digit0 follows Digit9 in Key, so Alt+0 gives 120 + 9 = 129.
    if (Within(key, Key::Digit1, Key::Digit0)) return extended(pcscan::kAlt1 + Index(key, Key::Digit1));
    if (key == Key::Minus) return extended(pcscan::kAltMinus);
    if (key == Key::Equals) return extended(pcscan::kAltEquals);
    return true;
  }
  if (p.ctrl) {
    // The Latin letter on the key when the layout has one, else the letter key's place.
    if (p.latin >= 'a' && p.latin <= 'z') return code(p.latin - 'a' + 1);
    if (letter) return code(Index(key, Key::A) + 1);
    return true;
  }
  // A character key: its character comes as typed text.
  return false;
}

void Type(std::string_view utf8, Output& out) {
  for (std::size_t i = 0; i < utf8.size();) {
    const std::string_view character = utf8.substr(i, ::utf8::SequenceLength(static_cast<unsigned char>(utf8[i])));
    i += character.size();
    const auto bytes = cp866::FromUtf8(character);
    if (!bytes || bytes->size() != 1) continue;
    const auto byte = static_cast<unsigned char>((*bytes)[0]);
    // FromUtf8 turns a typed smiley U+263A into byte 1, which would read as Ctrl+A, so it is
    // dropped here.
    if (byte < 0x20 || byte == 0x7F || cp866::ToUtf8(*bytes) != character) continue;
    out.codes += static_cast<char>(byte);
  }
}

}  // namespace keys
