// Window key events to the keys of platform/keys. Keys are told apart by their physical
// position (SDL's scan code), so Alt+letter gives the same scan code whatever the layout;
// Ctrl+letter follows the letter on the key when it is Latin. Keys a PC has no code for are
// dropped.
#include "backends/sdl/keymap.h"

namespace keymap {
namespace {

using keys::Key;

struct Entry {
  SDL_Scancode scan;
  Key key;
  bool keypad = false;  // a keypad key that is this key while Num Lock is off, or with Shift while it is on
};

// The scan codes outside the ranges of the letters, the top row's digits and F1..F12.
constexpr Entry kKeys[] = {
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_KP_ENTER, Key::Enter},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_PRINTSCREEN, Key::PrintScreen},
    {SDL_SCANCODE_PAUSE, Key::Pause},
    {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_EQUALS, Key::Equals},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_INSERT, Key::Insert},
    {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_KP_7, Key::Home, true},
    {SDL_SCANCODE_KP_8, Key::Up, true},
    {SDL_SCANCODE_KP_9, Key::PageUp, true},
    {SDL_SCANCODE_KP_4, Key::Left, true},
    {SDL_SCANCODE_KP_5, Key::Clear, true},
    {SDL_SCANCODE_KP_6, Key::Right, true},
    {SDL_SCANCODE_KP_1, Key::End, true},
    {SDL_SCANCODE_KP_2, Key::Down, true},
    {SDL_SCANCODE_KP_3, Key::PageDown, true},
    {SDL_SCANCODE_KP_0, Key::Insert, true},
    {SDL_SCANCODE_KP_PERIOD, Key::Delete, true},
};

Key KeyOf(SDL_Scancode scan, bool cursorKeypad) {
  const auto offset = [](SDL_Scancode scan, SDL_Scancode first, Key key) {
    return static_cast<Key>(static_cast<int>(key) + (scan - first));
  };
  if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return offset(scan, SDL_SCANCODE_A, Key::A);
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_0) return offset(scan, SDL_SCANCODE_1, Key::Digit1);
  if (scan >= SDL_SCANCODE_F1 && scan <= SDL_SCANCODE_F12) return offset(scan, SDL_SCANCODE_F1, Key::F1);
  for (const Entry& entry : kKeys) {
    if (entry.scan == scan) return entry.keypad && !cursorKeypad ? Key::Other : entry.key;
  }
  return Key::Other;
}

}  // namespace

bool IsFullScreenKey(const SDL_Keysym& key) {
  return key.scancode == SDL_SCANCODE_F11 && (key.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0;
}

bool IsSaveOrbitKey(const SDL_Keysym& key) {
  return key.scancode == SDL_SCANCODE_F12 && (key.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0;
}

void Translator::KeyDown(const SDL_Keysym& key, bool repeat, keys::Output& out) {
  keys::Press press;
  press.shift = (key.mod & KMOD_SHIFT) != 0;
  press.ctrl = (key.mod & KMOD_CTRL) != 0;
  // AltGr arrives as the mode key; it types characters and is no Alt.
  press.alt = (key.mod & KMOD_ALT) != 0 && (key.mod & KMOD_MODE) == 0;
  press.repeat = repeat;
  press.key = KeyOf(key.scancode, ((key.mod & KMOD_NUM) != 0) == press.shift);
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) press.latin = static_cast<char>(key.sym);
  dropText_ = keys::KeyDown(press, out);
}

void Translator::Text(std::string_view utf8, keys::Output& out) {
  if (dropText_) {
    dropText_ = false;
    return;
  }
  keys::Type(utf8, out);
}

}  // namespace keymap
