// Browser key events to PC key codes. A keydown carries both the physical key (its `code`,
// e.g. "KeyQ") and what the user's layout makes of it (its `key`, e.g. "q" or "й" or "Home"),
// so one event is enough: named keys give their control code or 0 and a scan code, a typed
// character its code page 866 code (platform/keys).
#pragma once

#include <string_view>

#include "platform/keys.h"

namespace webkeys {

struct Event {
  std::string_view code;  // KeyboardEvent.code
  std::string_view key;   // KeyboardEvent.key
  bool shift = false, ctrl = false, alt = false, repeat = false;
};

keys::Output KeyDown(const Event& event);

}  // namespace webkeys
