// Window key events to PC key codes, as a PC keyboard delivers them: typed characters as their
// code page 866 codes (from the text events, so the user's layout decides the character), and
// the keys that type nothing as 0 and their scan code, or as a control code (platform/keys).
#pragma once

#include <SDL.h>

#include <string_view>

#include "platform/keys.h"

namespace keymap {

// Whether a key-down is the window's own full screen key, F11 alone (the desktop's convention);
// it never reaches the program. F11 with Shift, Ctrl or Alt and Alt+Enter do.
bool IsFullScreenKey(const SDL_Keysym& key);

// Whether a key-down is the window's own key that saves the plotted orbit as CSV, F12 alone;
// it never reaches the program. F12 with Shift, Ctrl or Alt does.
bool IsSaveOrbitKey(const SDL_Keysym& key);

// Turns the key-down and text events of one window into key codes. A key-down that yields key
// codes of its own (Enter, F1, Alt+B, ...) also drops the text event that the desktop may send
// for the same press, so that no key is delivered twice; any other key-down yields nothing and
// its character comes with the text event.
class Translator {
 public:
  void KeyDown(const SDL_Keysym& key, bool repeat, keys::Output& out);
  void Text(std::string_view utf8, keys::Output& out);

 private:
  bool dropText_ = false;
};

}  // namespace keymap
