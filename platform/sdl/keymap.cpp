// Window key events to PC key codes: the tables of scan codes and the rule that keeps a key
// and its text event one key code. Keys are told apart by their physical position (SDL's scan
// code), so Alt+letter gives the same scan code whatever the layout; Ctrl+letter follows the
// letter on the key when it is Latin. Keys a PC has no code for are dropped.
#include "platform/sdl/keymap.h"

#include <cstdint>
#include <optional>

#include "platform/cp866.h"
#include "platform/keycodes.h"
#include "platform/utf8.h"

namespace keymap {
namespace {

struct KeyScan {
  SDL_Scancode key;
  std::uint8_t scan;
};

constexpr KeyScan kCursorKeys[] = {
    {SDL_SCANCODE_HOME, pcscan::kHome},     {SDL_SCANCODE_UP, pcscan::kUp},
    {SDL_SCANCODE_PAGEUP, pcscan::kPageUp}, {SDL_SCANCODE_LEFT, pcscan::kLeft},
    {SDL_SCANCODE_RIGHT, pcscan::kRight},   {SDL_SCANCODE_END, pcscan::kEnd},
    {SDL_SCANCODE_DOWN, pcscan::kDown},     {SDL_SCANCODE_PAGEDOWN, pcscan::kPageDown},
    {SDL_SCANCODE_INSERT, pcscan::kInsert}, {SDL_SCANCODE_DELETE, pcscan::kDelete},
};

// The keypad's cursor keys: what they give while Num Lock is off, or with Shift while it is on.
constexpr KeyScan kKeypadCursorKeys[] = {
    {SDL_SCANCODE_KP_7, pcscan::kHome},   {SDL_SCANCODE_KP_8, pcscan::kUp},
    {SDL_SCANCODE_KP_9, pcscan::kPageUp}, {SDL_SCANCODE_KP_4, pcscan::kLeft},
    {SDL_SCANCODE_KP_6, pcscan::kRight},  {SDL_SCANCODE_KP_1, pcscan::kEnd},
    {SDL_SCANCODE_KP_2, pcscan::kDown},   {SDL_SCANCODE_KP_3, pcscan::kPageDown},
    {SDL_SCANCODE_KP_0, pcscan::kInsert}, {SDL_SCANCODE_KP_PERIOD, pcscan::kDelete},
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
      return shift ? extended(pcscan::kShiftTab) : code(9);
    default:
      break;
  }
  if (scan >= SDL_SCANCODE_F1 && scan <= SDL_SCANCODE_F10) {
    return extended(pcscan::FunctionKey(1 + (scan - SDL_SCANCODE_F1), shift, ctrl, alt));
  }
  if (scan == SDL_SCANCODE_F11 || scan == SDL_SCANCODE_F12) {
    return extended(pcscan::FunctionKey(11 + (scan - SDL_SCANCODE_F11), shift, ctrl, alt));
  }
  if (const auto cursor = Find(kCursorKeys, scan)) return extended(*cursor);
  if (IsKeypadDigitOrPoint(scan) && ((key.mod & KMOD_NUM) != 0) == shift) {
    // Keypad 5 has no cursor function: it gives nothing.
    if (const auto cursor = Find(kKeypadCursorKeys, scan)) return extended(*cursor);
    dropText_ = true;
    return;
  }
  if (alt) {
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return extended(pcscan::kLetter[scan - SDL_SCANCODE_A]);
    if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_0) return extended(pcscan::kAlt1 + (scan - SDL_SCANCODE_1));
    if (scan == SDL_SCANCODE_MINUS) return extended(pcscan::kAltMinus);
    if (scan == SDL_SCANCODE_EQUALS) return extended(pcscan::kAltEquals);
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
    const std::string_view character = utf8.substr(i, ::utf8::SequenceLength(static_cast<unsigned char>(utf8[i])));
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
