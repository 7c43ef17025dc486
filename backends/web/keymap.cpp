// Browser key events to the keys of platform/keys. Named keys go by their `key` value, which
// already tells a keypad digit from a keypad cursor key by the Num Lock state; letters, digits
// and the Alt keys of the top row go by the physical key, so they give the same code whatever
// the layout.
#include "backends/web/keymap.h"

#include "platform/utf8.h"

namespace webkeys {
namespace {

using keys::Key;

struct Name {
  std::string_view name;
  Key key;
};

// Named keys by their `key` value; the last two by their `code`.
constexpr Name kNamed[] = {
    {"Enter", Key::Enter},   {"Escape", Key::Escape},  {"Backspace", Key::Backspace},
    {"Tab", Key::Tab},       {"F1", Key::F1},          {"F2", Key::F2},
    {"F3", Key::F3},         {"F4", Key::F4},          {"F5", Key::F5},
    {"F6", Key::F6},         {"F7", Key::F7},          {"F8", Key::F8},
    {"F9", Key::F9},         {"F10", Key::F10},        {"F11", Key::F11},
    {"F12", Key::F12},       {"Home", Key::Home},      {"ArrowUp", Key::Up},
    {"PageUp", Key::PageUp}, {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right},
    {"End", Key::End},       {"ArrowDown", Key::Down}, {"PageDown", Key::PageDown},
    {"Insert", Key::Insert}, {"Delete", Key::Delete},
};
constexpr Name kPhysical[] = {{"Minus", Key::Minus}, {"Equal", Key::Equals}};

Key KeyOf(const Event& e) {
  if (e.key == "PrintScreen" || e.code == "PrintScreen") return Key::PrintScreen;
  // Ctrl+Pause is Ctrl-Break; browsers report it as Pause or as Cancel.
  if (e.key == "Cancel" || ((e.key == "Pause" || e.code == "Pause") && e.ctrl)) return Key::Break;
  for (const Name& named : kNamed) {
    if (e.key == named.name) return named.key;
  }
  const std::string_view code = e.code;
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return code[5] == '0' ? Key::Digit0 : static_cast<Key>(static_cast<int>(Key::Digit1) + (code[5] - '1'));
  for (const Name& physical : kPhysical) {
    if (code == physical.name) return physical.key;
  }
  return Key::Other;
}

// Whether a key value is one character (what a character key types) rather than a key's name.
bool OneCharacter(std::string_view key) {
  std::size_t end = 0;
  return !key.empty() && utf8::Decode(key, end) && end == key.size();
}

}  // namespace

keys::Output KeyDown(const Event& e) {
  keys::Press press;
  press.key = KeyOf(e);
  // AltGr arrives as Ctrl+Alt with the character it types.
  const bool altGr = e.ctrl && e.alt;
  press.shift = e.shift;
  press.ctrl = e.ctrl && !altGr;
  press.alt = e.alt && !altGr;
  press.repeat = e.repeat;
  if (e.key.size() == 1 && (e.key[0] | 0x20) >= 'a' && (e.key[0] | 0x20) <= 'z')
    press.latin = static_cast<char>(e.key[0] | 0x20);
  keys::Output out;
  if (!keys::KeyDown(press, out) && OneCharacter(e.key)) keys::Type(e.key, out);
  return out;
}

}  // namespace webkeys
