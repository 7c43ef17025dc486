// Window key events to PC key codes, as a PC keyboard delivers them: typed characters as their
// code page 866 codes (from the text events, so the user's layout decides the character), and
// the keys that type nothing as 0 and their scan code, or as a control code.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

namespace keymap {

// What one event asks for.
struct Output {
  std::string codes;         // key codes in the order the keys were typed
  bool ctrlBreak = false;    // Ctrl+Pause
  bool printScreen = false;  // Print Screen, first press only (a held key saves once)
};

// Turns the key-down and text events of one window into key codes. A key-down that yields key
// codes of its own (Enter, F1, Alt+B, ...) also drops the text event that the desktop may send
// for the same press, so that no key is delivered twice; any other key-down yields nothing and
// its character comes with the text event.
class Translator {
 public:
  void KeyDown(const SDL_Keysym& key, bool repeat, Output& out);
  void Text(std::string_view utf8, Output& out);

 private:
  bool dropText_ = false;
};

}  // namespace keymap
