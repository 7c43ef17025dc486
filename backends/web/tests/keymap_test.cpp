// The browser key table: what each keydown becomes as PC key codes.
#include "backends/web/keymap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row of the table pairs one browser keydown with the full result expected of it: the code
// bytes and the two flags. The test feeds the event to webkeys::KeyDown and compares each part, so
// a row also checks what must not happen, such as a Break key that leaves codes behind.
struct Case {
  const char* name;
  webkeys::Event event;
  // Empty means that the key types nothing; a function or cursor key is two bytes, 0 and then its
  // own code, as in 0, 59 for F1.
  std::string codes;
  // Rows are filled by position, so one that expects printScreen has to spell out false here
  // first.
  bool ctrlBreak = false;
  bool printScreen = false;
};

// Builds the string byte by byte because a literal converted from const char* would stop at the
// first 0: Codes({0, 59}) has length 2. Taking int lets a row write 231, which would be a
// narrowing error in a list of signed char.
std::string Codes(std::initializer_list<int> codes) {
  std::string out;
  for (const int code : codes) out += static_cast<char>(code);
  return out;
}

// The flags run shift, ctrl, alt, repeat, the order in which OnKeyDown in web.cpp fills the event;
// AltGr is written as ctrl and alt together.
webkeys::Event Key(std::string_view code, std::string_view key, bool shift = false, bool ctrl = false, bool alt = false,
                   bool repeat = false) {
  return {code, key, shift, ctrl, alt, repeat};
}

TEST(WebKeyMap, KeydownsBecomePcKeyCodes) {
  // In the Russian rows the key is UTF-8, so two bytes in give one code out: D1 87 becomes 231.
  const Case cases[] = {
      {"letter", Key("KeyS", "s"), "s"},
      {"shifted letter", Key("KeyS", "S", true), "S"},
      {"space", Key("Space", " "), " "},
      {"tilde ends the program", Key("Backquote", "~", true), "~"},
      {"Russian layout: the key X types che", Key("KeyX", "\xD1\x87"), Codes({231})},
      {"Russian layout: capital el", Key("KeyK", "\xD0\x9B", true), Codes({139})},
      {"a character the code page lacks is dropped", Key("KeyE", "\xE2\x82\xAC", false, true, true), ""},
      {"a glyph symbol is no control code", Key("KeyA", "\xE2\x98\xBA"), ""},
      {"AltGr types its character", Key("KeyQ", "@", false, true, true), "@"},
      {"Enter", Key("Enter", "Enter"), Codes({13})},
      {"keypad Enter", Key("NumpadEnter", "Enter"), Codes({13})},
      {"Esc", Key("Escape", "Escape"), Codes({27})},
      {"Backspace", Key("Backspace", "Backspace"), Codes({8})},
      {"Tab", Key("Tab", "Tab"), Codes({9})},
      {"Shift+Tab", Key("Tab", "Tab", true), Codes({0, 15})},
      {"F1", Key("F1", "F1"), Codes({0, 59})},
      {"F10", Key("F10", "F10"), Codes({0, 68})},
      {"Shift+F2", Key("F2", "F2", true), Codes({0, 85})},
      {"Ctrl+F3", Key("F3", "F3", false, true), Codes({0, 96})},
      {"Alt+F4", Key("F4", "F4", false, false, true), Codes({0, 107})},
      {"F11", Key("F11", "F11"), Codes({0, 133})},
      {"Alt+F12", Key("F12", "F12", false, false, true), Codes({0, 140})},
      {"cursor up", Key("ArrowUp", "ArrowUp"), Codes({0, 72})},
      {"Page Down", Key("PageDown", "PageDown"), Codes({0, 81})},
      {"Delete", Key("Delete", "Delete"), Codes({0, 83})},
      {"keypad 7 with Num Lock off is Home", Key("Numpad7", "Home"), Codes({0, 71})},
      {"keypad 7 with Num Lock on is 7", Key("Numpad7", "7"), "7"},
      {"keypad 5 with Num Lock off gives nothing", Key("Numpad5", "Clear"), ""},
      {"Alt+letter by the physical key", Key("KeyB", "\xD0\xB8", false, false, true), Codes({0, 48})},
      {"Alt+1", Key("Digit1", "1", false, false, true), Codes({0, 120})},
      {"Alt+0", Key("Digit0", "0", false, false, true), Codes({0, 129})},
      {"Alt+minus", Key("Minus", "-", false, false, true), Codes({0, 130})},
      {"Alt+equals", Key("Equal", "=", false, false, true), Codes({0, 131})},
      {"Alt+comma gives nothing", Key("Comma", ",", false, false, true), ""},
      {"Ctrl+letter", Key("KeyC", "c", false, true), Codes({3})},
      {"Ctrl+Shift+letter", Key("KeyC", "C", true, true), Codes({3})},
      {"Ctrl+letter on a Russian layout: the physical key", Key("KeyC", "\xD1\x81", false, true), Codes({3})},
      {"Ctrl+digit gives nothing", Key("Digit2", "2", false, true), ""},
      {"Ctrl+Pause is Ctrl-Break", Key("Pause", "Pause", false, true), "", true},
      {"Ctrl+Break reported as Cancel", Key("Pause", "Cancel", false, true), "", true},
      {"Pause alone gives nothing", Key("Pause", "Pause"), ""},
      {"Print Screen saves", Key("PrintScreen", "PrintScreen"), "", false, true},
      {"a held Print Screen saves once", Key("PrintScreen", "PrintScreen", false, false, false, true), ""},
      {"a modifier alone gives nothing", Key("ShiftLeft", "Shift", true), ""},
      {"an unknown named key gives nothing", Key("AudioVolumeUp", "AudioVolumeUp"), ""},
  };
  // EXPECT, unlike ASSERT, carries on after a mismatch, so one run reports every failing row by
  // its name.
  for (const Case& c : cases) {
    const keys::Output out = webkeys::KeyDown(c.event);
    EXPECT_EQ(out.codes, c.codes) << c.name;
    EXPECT_EQ(out.ctrlBreak, c.ctrlBreak) << c.name;
    EXPECT_EQ(out.printScreen, c.printScreen) << c.name;
    // OnKeyDown returns this value to Emscripten, where true suppresses the browser's own action;
    // a row that expects nothing thus also checks that the key is left to the browser.
    EXPECT_EQ(out.Handled(), !c.codes.empty() || c.ctrlBreak || c.printScreen) << c.name;
  }
}

}  // namespace
