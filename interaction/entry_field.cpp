// The numeric entry field.
#include "interaction/entry_field.h"

#include <cstdint>

#include "display/panel.h"
#include "interaction/quit.h"
#include "interaction/settings.h"
#include "platform/platform.h"

namespace {

// Builds a number as text, one key at a time, and converts it only on Enter. Each key is checked
// against the text so far, and an edit repaints the panel before the whole line, which wipes
// characters that Backspace or Esc removed.
void Redraw(int x, int y, const std::string& prompt, const std::string& text) {
  DrawPanel();
  OutTextXY(x, y, prompt + text);
}

}  // namespace

Real ReadNumber(int x, int y, const std::string& prompt) {
  bool point = false;
  DrawPanel();
  std::string text;
  OutTextXY(x, y, prompt);

  for (;;) {
    const std::uint8_t key = ReadKey();
    bool changed = true;
    if (key == kEnter) {
      break;
    } else if (key == kExtended) {
      ReadKey();  // the scan code: an arrow or function key is no character here
      changed = false;
    } else if (key == kQuit) {
      QuitWithBeep();
    } else if (key == kEsc) {
      text.clear();
      point = false;
    } else if (settings::Takes(text.size(), point, static_cast<char>(key))) {
      point = point || key == '.';
      text.push_back(static_cast<char>(key));
    } else if (key == kBackspace) {
      if (!text.empty() && text.back() == '.') point = false;
      if (!text.empty()) text.pop_back();
    } else {
      changed = false;
    }
    if (changed) Redraw(x, y, prompt, text);
  }

  const Real value = EntryTextToReal(text);
  DrawPanel();  // wipes the prompt line; the caller stores the value afterwards
  return value;
}
