// Browser key events to PC key codes. A keydown carries both the physical key (its `code`,
// e.g. "KeyQ") and what the user's layout makes of it (its `key`, e.g. "q" or "й" or "Home"),
// so one event is enough: named keys give their control code or 0 and a scan code, a typed
// character its code page 866 code.
#pragma once

#include <string>
#include <string_view>

namespace webkeys {

struct Event {
  std::string_view code;  // KeyboardEvent.code
  std::string_view key;   // KeyboardEvent.key
  bool shift = false, ctrl = false, alt = false, repeat = false;
};

struct Output {
  std::string codes;         // key codes in order
  bool ctrlBreak = false;    // Ctrl+Pause
  bool printScreen = false;  // Print Screen, first press only
  // The page should keep the browser's own action for the key (it is the program's).
  bool Handled() const { return !codes.empty() || ctrlBreak || printScreen; }
};

Output KeyDown(const Event& event);

}  // namespace webkeys
