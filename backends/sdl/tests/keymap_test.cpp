// The key table: what each window event, or pair of events, becomes as PC key codes.
#include "backends/sdl/keymap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One window event: a key-down (with its physical key, the layout's key symbol and the
// modifiers), a repeated key-down, or a text event.
struct Event {
  // Repeat is a key-down too and differs from Down only in the repeat flag given to the
  // translator. Text goes to the translator's other method.
  enum Kind { Down, Repeat, Text } kind;
  SDL_Scancode scan = SDL_SCANCODE_UNKNOWN;
  // The translator reads the symbol only to see whether it lies in a to z. 0x447 does not, so Ctrl
  // with that symbol goes by the physical key: on the X key it gives 24. SDLK_a on the Q key does,
  // so Ctrl gives 1 there.
  SDL_Keycode sym = SDLK_UNKNOWN;
  // The modifiers held at this event, Num Lock included. The translator keeps no modifier state
  // between events, so a row must repeat them on each key-down that needs them.
  Uint16 mod = KMOD_NONE;
  std::string text;
};

// The defaults serve keys whose scan code alone decides the result, such as F1 or Home.
Event Down(SDL_Scancode scan, SDL_Keycode sym = SDLK_UNKNOWN, Uint16 mod = KMOD_NONE) {
  return {Event::Down, scan, sym, mod, {}};
}
Event Repeat(SDL_Scancode scan, SDL_Keycode sym = SDLK_UNKNOWN, Uint16 mod = KMOD_NONE) {
  return {Event::Repeat, scan, sym, mod, {}};
}
Event Text(std::string text) { return {Event::Text, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE, std::move(text)}; }

// One row of the table. Its events run in order through one translator, and the expected values
// are totals over the whole row, not per event.
struct Case {
  const char* name;
  std::vector<Event> events;
  // Keys that type nothing stand here as two bytes, 0 and a code, so F1 followed by F9 is the four
  // bytes 0, 59, 0, 67.
  std::string codes;
  bool ctrlBreak = false;
  // A count and not a flag, so that a row can tell one save from several: down, repeat, down must
  // give exactly 2.
  int printScreens = 0;
};

// Adds byte by byte because the codes contain zeros. A string built from a plain literal would
// stop at the first one, so the two bytes of F1 would become an empty string. The cast also lets
// codes above 127 be written as plain numbers, such as 231.
std::string Codes(std::initializer_list<int> codes) {
  std::string out;
  for (const int code : codes) out += static_cast<char>(code);
  return out;
}

// Covers both halves of the translator and the state between them: a key-down that gives codes of
// its own makes the next text event disappear. In the row F1, "x", "y" the key-down gives 0 and
// 59, "x" is swallowed and clears the flag, and "y" is typed. A plain letter's key-down gives
// nothing, so its text passes.
TEST(KeyMap, EventsBecomePcKeyCodes) {
  // The keypad rows rest on one comparison: a keypad key is a cursor key when Num Lock and Shift
  // are both off or both on. KP_6 with Num Lock alone fails it, so its key-down gives nothing and
  // the text "6" counts; KP_4 with Num Lock and Shift passes it and gives 0, 75. KP_5 passes it as
  // well, but its key has no code, so that row expects only the codes of KP_8 and the period.
  const Case cases[] = {
      // Characters come with the text event, in the user's layout, as code page 866.
      {"letter", {Down(SDL_SCANCODE_S, SDLK_s), Text("s")}, "s"},
      {"shifted letter", {Down(SDL_SCANCODE_S, SDLK_s, KMOD_LSHIFT), Text("S")}, "S"},
      {"digit and space",
       {Down(SDL_SCANCODE_6, SDLK_6), Text("6"), Down(SDL_SCANCODE_SPACE, SDLK_SPACE), Text(" ")},
       "6 "},
      {"Russian layout: the key X types che", {Down(SDL_SCANCODE_X, 0x447), Text("\xD1\x87")}, Codes({231})},
      {"Russian layout: capital el", {Down(SDL_SCANCODE_K, 0x43B, KMOD_LSHIFT), Text("\xD0\x9B")}, Codes({139})},
      {"a character the code page lacks is dropped",
       {Down(SDL_SCANCODE_E, SDLK_e, KMOD_MODE), Text("\xE2\x82\xAC")},
       ""},
      {"a glyph symbol is no control code", {Text("\xE2\x98\xBA")}, ""},
      {"text of several characters, one dropped", {Text("a\xE2\x82\xAC\xD1\x8F")}, Codes({'a', 239})},
      {"AltGr types its character", {Down(SDL_SCANCODE_Q, SDLK_q, KMOD_MODE), Text("@")}, "@"},
      {"key repeat types again",
       {Down(SDL_SCANCODE_5, SDLK_5), Text("5"), Repeat(SDL_SCANCODE_5, SDLK_5), Text("5")},
       "55"},
      // Keys that type no character: their codes come with the key-down, and a text event
      // that follows the same press is not a second key.
      {"Enter", {Down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, Codes({13})},
      {"keypad Enter", {Down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, Codes({13})},
      {"Alt+Enter is Enter", {Down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}, Codes({13})},
      {"Esc", {Down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, Codes({27})},
      {"Backspace", {Down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, Codes({8})},
      {"Tab and Shift+Tab",
       {Down(SDL_SCANCODE_TAB, SDLK_TAB), Down(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT)},
       Codes({9, 0, 15})},
      {"Ctrl+A and Ctrl+Z",
       {Down(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), Down(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL)},
       Codes({1, 26})},
      {"Ctrl+letter follows a Latin layout's letter", {Down(SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL)}, Codes({1})},
      {"Ctrl+Cyrillic letter goes by the key",
       {Down(SDL_SCANCODE_X, 0x447, KMOD_LCTRL), Text("\xD1\x87")},
       Codes({24})},
      {"F1, F9, F10",
       {Down(SDL_SCANCODE_F1), Down(SDL_SCANCODE_F9), Down(SDL_SCANCODE_F10)},
       Codes({0, 59, 0, 67, 0, 68})},
      {"F11, F12", {Down(SDL_SCANCODE_F11), Down(SDL_SCANCODE_F12)}, Codes({0, 133, 0, 134})},
      {"Shift+F1, Shift+F10",
       {Down(SDL_SCANCODE_F1, 0, KMOD_LSHIFT), Down(SDL_SCANCODE_F10, 0, KMOD_RSHIFT)},
       Codes({0, 84, 0, 93})},
      {"Ctrl+F1, Ctrl+F10",
       {Down(SDL_SCANCODE_F1, 0, KMOD_LCTRL), Down(SDL_SCANCODE_F10, 0, KMOD_LCTRL)},
       Codes({0, 94, 0, 103})},
      {"Alt+F1, Alt+F10, Alt wins over Shift",
       {Down(SDL_SCANCODE_F1, 0, KMOD_LALT), Down(SDL_SCANCODE_F10, 0, KMOD_LALT | KMOD_LSHIFT)},
       Codes({0, 104, 0, 113})},
      {"cursor keys",
       {Down(SDL_SCANCODE_HOME), Down(SDL_SCANCODE_UP), Down(SDL_SCANCODE_PAGEUP), Down(SDL_SCANCODE_LEFT),
        Down(SDL_SCANCODE_RIGHT), Down(SDL_SCANCODE_END), Down(SDL_SCANCODE_DOWN), Down(SDL_SCANCODE_PAGEDOWN),
        Down(SDL_SCANCODE_INSERT), Down(SDL_SCANCODE_DELETE)},
       Codes({0, 71, 0, 72, 0, 73, 0, 75, 0, 77, 0, 79, 0, 80, 0, 81, 0, 82, 0, 83})},
      {"Alt+B, Alt+X: the letter's scan code, its text dropped",
       {Down(SDL_SCANCODE_B, SDLK_b, KMOD_LALT), Text("b"), Down(SDL_SCANCODE_X, SDLK_x, KMOD_RALT), Text("x")},
       Codes({0, 48, 0, 45})},
      {"Alt+letter in the Russian layout: the same key, the same scan code",
       {Down(SDL_SCANCODE_X, 0x447, KMOD_LALT), Text("\xD1\x87")},
       Codes({0, 45})},
      {"Alt+1, Alt+0",
       {Down(SDL_SCANCODE_1, SDLK_1, KMOD_LALT), Down(SDL_SCANCODE_0, SDLK_0, KMOD_LALT)},
       Codes({0, 120, 0, 129})},
      {"Alt with a key that has no code gives nothing",
       {Down(SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LALT), Text("/")},
       ""},
      {"the text after a special key is dropped once only",
       {Down(SDL_SCANCODE_F1), Text("x"), Text("y")},
       Codes({0, 59, 'y'})},
      // The keypad acts as its main-block twins.
      {"keypad digits with Num Lock",
       {Down(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NUM), Text("6"), Down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM),
        Text(".")},
       "6."},
      {"keypad without Num Lock: cursor keys",
       {Down(SDL_SCANCODE_KP_8, SDLK_KP_8), Down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD),
        Down(SDL_SCANCODE_KP_5, SDLK_KP_5)},
       Codes({0, 72, 0, 83})},
      {"keypad with Num Lock and Shift: cursor keys",
       {Down(SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM | KMOD_LSHIFT)},
       Codes({0, 75})},
      {"keypad operators type their character", {Down(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS), Text("-")}, "-"},
      // Keys with no key code.
      {"modifiers alone",
       {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), Down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL)},
       ""},
      {"Ctrl+Pause is Ctrl-Break", {Down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL)}, "", true},
      {"Pause alone is nothing", {Down(SDL_SCANCODE_PAUSE, SDLK_PAUSE)}, ""},
      {"Print Screen saves once while held",
       {Down(SDL_SCANCODE_PRINTSCREEN), Repeat(SDL_SCANCODE_PRINTSCREEN), Down(SDL_SCANCODE_PRINTSCREEN)},
       "",
       false,
       2},
  };
  for (const Case& c : cases) {
    // The expectations below do not stop the test, so later rows still run; this puts the row's
    // name into each failure message.
    SCOPED_TRACE(c.name);
    // A new translator for each row, since a row may end on a key-down whose text never came. The
    // pending drop would otherwise swallow the text of a following row that starts with a text
    // event.
    keymap::Translator translator;
    keys::Output out;
    int printScreens = 0;
    for (const Event& event : c.events) {
      // Separate from the totals, so that what this event produced can be counted by itself. A
      // flag left over from an earlier event would be added again.
      keys::Output one;
      if (event.kind == Event::Text) {
        translator.Text(event.text, one);
      } else {
        // Zeroed first, so the fields that are not set below hold no random values.
        SDL_Keysym key{};
        key.scancode = event.scan;
        key.sym = event.sym;
        key.mod = event.mod;
        // SDL keeps the repeat mark in the keyboard event and not in the key symbol, so it travels
        // as its own argument.
        translator.KeyDown(key, event.kind == Event::Repeat, one);
      }
      // Appending keeps the order of the events, so a row fails when the right codes come in the
      // wrong order.
      out.codes += one.codes;
      out.ctrlBreak |= one.ctrlBreak;
      // Adds 1 or 0 for this event: down, repeat, down gives 1 + 0 + 1.
      printScreens += one.printScreen;
    }
    // Compares whole strings by length, so the zero bytes are compared and do not end the
    // comparison.
    EXPECT_EQ(out.codes, c.codes);
    EXPECT_EQ(out.ctrlBreak, c.ctrlBreak);
    EXPECT_EQ(printScreens, c.printScreens);
  }
}

// F11 alone is the window's; with a modifier it is the program's, as Alt+Enter is.
TEST(KeyMap, OnlyF11AloneIsTheFullScreenKey) {
  // The check looks at Shift, Ctrl, Alt and GUI only, so Num Lock, which stays on as a state, must
  // not disable the key. SDL's masks cover the left and the right key of each modifier, so either
  // side may stand in a row. The F12 row keeps the two window keys apart.
  const struct {
    const char* name;
    SDL_Scancode scan;
    Uint16 mod;
    bool fullScreen;
  } cases[] = {
      {"F11", SDL_SCANCODE_F11, KMOD_NONE, true},          {"F11 with Num Lock on", SDL_SCANCODE_F11, KMOD_NUM, true},
      {"Shift+F11", SDL_SCANCODE_F11, KMOD_LSHIFT, false}, {"Ctrl+F11", SDL_SCANCODE_F11, KMOD_RCTRL, false},
      {"Alt+F11", SDL_SCANCODE_F11, KMOD_LALT, false},     {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, false},
      {"F12", SDL_SCANCODE_F12, KMOD_NONE, false},
  };
  for (const auto& c : cases) {
    // The symbol stays zero: the check reads the scan code and the modifiers and nothing else.
    SDL_Keysym key{};
    key.scancode = c.scan;
    key.mod = c.mod;
    EXPECT_EQ(keymap::IsFullScreenKey(key), c.fullScreen) << c.name;
  }
}

// F12 alone saves the orbit; with a modifier it is the program's; F11 is not it.
TEST(KeyMap, OnlyF12AloneIsTheSaveOrbitKey) {
  // The mirror of the F11 table, with the right Alt and the left Ctrl in place of the other sides.
  // Its last row makes sure that F11 does not save.
  const struct {
    const char* name;
    SDL_Scancode scan;
    Uint16 mod;
    bool save;
  } cases[] = {
      {"F12", SDL_SCANCODE_F12, KMOD_NONE, true},          {"F12 with Num Lock on", SDL_SCANCODE_F12, KMOD_NUM, true},
      {"Shift+F12", SDL_SCANCODE_F12, KMOD_LSHIFT, false}, {"Ctrl+F12", SDL_SCANCODE_F12, KMOD_LCTRL, false},
      {"Alt+F12", SDL_SCANCODE_F12, KMOD_RALT, false},     {"F11", SDL_SCANCODE_F11, KMOD_NONE, false},
  };
  for (const auto& c : cases) {
    SDL_Keysym key{};
    key.scancode = c.scan;
    key.mod = c.mod;
    // The row's name is streamed into the message here, as this loop sets no trace.
    EXPECT_EQ(keymap::IsSaveOrbitKey(key), c.save) << c.name;
  }
}

}  // namespace
