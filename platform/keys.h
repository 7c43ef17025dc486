// The keys as every backend names them, and the PC's rules for the key codes each gives. A
// backend maps its native key events to these through one table; the rules, and the filter of
// typed characters, are applied here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace keys {

// clang-format off
enum class Key : std::uint8_t {
  Other,  // a key that types a character, or one a PC has no code for
  Enter,
  Escape,
  Backspace,
  Tab,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
  Clear,  // the keypad's 5 as a cursor key: it gives nothing
  // The letter keys and the top row by their place on the keyboard, whatever the layout.
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
  Minus,
  Equals,
  Pause,
  Break,  // Ctrl+Pause, where the system reports it as a key of its own
  PrintScreen,
};
// clang-format on

// A key going down.
struct Press {
  Key key = Key::Other;
  char latin = 0;                                 // the Latin letter ('a'..'z') the layout puts on the key, or 0
  bool shift = false, ctrl = false, alt = false;  // alt: not AltGr, which types characters
  bool repeat = false;                            // held down, repeated by the system
};

// What key events ask for.
struct Output {
  std::string codes;         // key codes in the order the keys were typed
  bool ctrlBreak = false;    // Ctrl+Pause
  bool printScreen = false;  // Print Screen, first press only (a held key saves once)
  // Whether the events were the program's (a page then keeps the browser's own action away).
  bool Handled() const { return !codes.empty() || ctrlBreak || printScreen; }
};

// Adds the key codes of a key going down; returns whether the key types no character of its
// own, so that a character the system reports for the same press is no second key.
bool KeyDown(const Press& press, Output& out);

// Adds the code page 866 codes of the typed characters in utf8. Characters the code page lacks
// are dropped, and so are its glyph symbols, which would type the control code they stand for.
void Type(std::string_view utf8, Output& out);

// Hands the key codes to the program's key queue and notes a Ctrl-Break; Print Screen is the
// backend's to carry out.
inline void Deliver(const Output& out) {
  for (const char code : out.codes) platform::PushKey(static_cast<std::uint8_t>(code));
  if (out.ctrlBreak) platform::NoteBreak();
}

}  // namespace keys
