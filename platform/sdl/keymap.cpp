// Window key events to PC key codes: the tables of scan codes and the rule that keeps a key
// and its text event one key code. Keys are told apart by their physical position (SDL's scan
// code), so Alt+letter gives the same scan code whatever the layout; Ctrl+letter follows the
// letter on the key when it is Latin. Keys a PC has no code for are dropped.
#include "platform/sdl/keymap.h"

#include <cstdint>
#include <optional>

#include "platform/cp866.h"

namespace keymap {
namespace {

// PC scan codes of the letter keys A..Z, in the order of SDL_SCANCODE_A..SDL_SCANCODE_Z.
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct KeyScan {
  SDL_Scancode key;
  std::uint8_t scan;
};

constexpr KeyScan kCursorKeys[] = {
    {SDL_SCANCODE_HOME, 71},   {SDL_SCANCODE_UP, 72},     {SDL_SCANCODE_PAGEUP, 73}, {SDL_SCANCODE_LEFT, 75},
    {SDL_SCANCODE_RIGHT, 77},  {SDL_SCANCODE_END, 79},    {SDL_SCANCODE_DOWN, 80},   {SDL_SCANCODE_PAGEDOWN, 81},
    {SDL_SCANCODE_INSERT, 82}, {SDL_SCANCODE_DELETE, 83},
};

// The keypad's cursor keys: what they give while Num Lock is off, or with Shift while it is on.
constexpr KeyScan kKeypadCursorKeys[] = {
    {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72},      {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_1, 79},      {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_KP_PERIOD, 83},
};

template <std::size_t N>
std::optional<std::uint8_t> Find(const KeyScan (&table)[N], SDL_Scancode key) {
  for (const KeyScan& entry : table) {
    if (entry.key == key) return entry.scan;
  }
  return std::nullopt;
}

bool IsKeypadDigitOrPoint(SDL_Scancode key) {
  return (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_0) || key == SDL_SCANCODE_KP_PERIOD;
}

std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

void Translator::KeyDown(const SDL_Keysym& key, bool repeat, Output& out) {
  dropText_ = false;
  const SDL_Scancode scan = key.scancode;
  // AltGr arrives as the mode key; it types characters and is no Alt.
  const bool alt = (key.mod & KMOD_ALT) != 0 && (key.mod & KMOD_MODE) == 0;
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool shift = (key.mod & KMOD_SHIFT) != 0;
  // Every key handled here types no character of its own: a text event for it is dropped.
  auto code = [&](int value) {
    out.codes += static_cast<char>(value);
    dropText_ = true;
  };
  auto extended = [&](int value) {
    out.codes += '\0';
    code(value);
  };

  switch (scan) {
    case SDL_SCANCODE_PRINTSCREEN:
      if (!repeat) out.printScreen = true;
      dropText_ = true;
      return;
    case SDL_SCANCODE_PAUSE:
      if (ctrl) out.ctrlBreak = true;
      return;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return code(13);
    case SDL_SCANCODE_ESCAPE:
      return code(27);
    case SDL_SCANCODE_BACKSPACE:
      return code(8);
    case SDL_SCANCODE_TAB:
      return shift ? extended(15) : code(9);
    default:
      break;
  }
  if (scan >= SDL_SCANCODE_F1 && scan <= SDL_SCANCODE_F10) {
    const int i = scan - SDL_SCANCODE_F1;
    return extended(alt ? 104 + i : ctrl ? 94 + i : shift ? 84 + i : 59 + i);
  }
  if (scan == SDL_SCANCODE_F11 || scan == SDL_SCANCODE_F12) {
    const int i = scan - SDL_SCANCODE_F11;
    return extended(alt ? 139 + i : ctrl ? 137 + i : shift ? 135 + i : 133 + i);
  }
  if (const auto cursor = Find(kCursorKeys, scan)) return extended(*cursor);
  if (IsKeypadDigitOrPoint(scan) && ((key.mod & KMOD_NUM) != 0) == shift) {
    // Keypad 5 has no cursor function: it gives nothing.
    if (const auto cursor = Find(kKeypadCursorKeys, scan)) return extended(*cursor);
    dropText_ = true;
    return;
  }
  if (alt) {
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return extended(kLetterScan[scan - SDL_SCANCODE_A]);
    if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_0) return extended(120 + (scan - SDL_SCANCODE_1));
    if (scan == SDL_SCANCODE_MINUS) return extended(130);
    if (scan == SDL_SCANCODE_EQUALS) return extended(131);
    dropText_ = true;
    return;
  }
  if (ctrl) {
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return code(key.sym - SDLK_a + 1);
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return code(scan - SDL_SCANCODE_A + 1);
    dropText_ = true;
    return;
  }
  // A character key: its character comes with the text event.
}

void Translator::Text(std::string_view utf8, Output& out) {
  if (dropText_) {
    dropText_ = false;
    return;
  }
  for (std::size_t i = 0; i < utf8.size();) {
    const std::string_view character = utf8.substr(i, Utf8Length(static_cast<unsigned char>(utf8[i])));
    i += character.size();
    const auto bytes = cp866::FromUtf8(character);
    if (!bytes || bytes->size() != 1) continue;
    const auto byte = static_cast<unsigned char>((*bytes)[0]);
    // Only text characters count: a glyph symbol such as a smiley would otherwise type the
    // control code whose glyph it is.
    if (byte < 0x20 || byte == 0x7F || cp866::ToUtf8(*bytes) != character) continue;
    out.codes += static_cast<char>(byte);
  }
}

}  // namespace keymap
