// What the page's own controls call: its on-screen keys and the settings a link gives at
// start-up; and the link for the parameters in force.
#include "backends/web/page.h"

#include <emscripten.h>

#include <charconv>
#include <string>
#include <string_view>

#include "host/host.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/utf8.h"

namespace {

// The menu keys of the link's settings, typed once the screen is on.
std::string startKeys;
// The pixel of the link's pick.
struct {
  std::uint16_t column, row;
} startPick{};
// The last text handed to the page; it stays valid until the next call.
std::string reply;

// A whole number of [0, limit], as the page's link writes it.
bool Count(std::string_view text, int limit, std::uint16_t& out) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text[0] == '+' || text[0] == '-' || error != std::errc() || end != text.data() + text.size() ||
      value > limit) {
    return false;
  }
  out = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

namespace page {

bool pickWaiting = false;

void TypeStartKeys() {
  if (startKeys.empty()) return;
  for (const char code : settings::Visit(startKeys)) platform::PushKey(static_cast<std::uint8_t>(code));
  startKeys.clear();
}

void ReplayPick(MouseQueue& mouse) {
  if (platform::KeyWaiting()) return;
  pickWaiting = false;
  for (const std::uint16_t buttons : {1, 0, 1, 0}) mouse.Push({buttons, startPick.column, startPick.row});
}

}  // namespace page

// An on-screen key: the same PC key code a physical key queues.
extern "C" EMSCRIPTEN_KEEPALIVE void vdp_key(int code) {
  if (code >= 0 && code <= 255) platform::PushKey(static_cast<std::uint8_t>(code));
}

// The link's parts, before the program starts, each given as its bytes (a NUL or a byte that is
// no UTF-8 is kept, and said escaped as vdp-script says it); each returns the refusal, or ""
// when it is taken.

// One setting: typed into the menu at start-up.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vdp_setting(const char* name, int nameSize, const char* value,
                                                        int valueSize) {
  std::string keys;
  reply.clear();
  if (settings::Keys({name, static_cast<std::size_t>(nameSize)}, {value, static_cast<std::size_t>(valueSize)}, keys,
                     reply)) {
    startKeys += keys;
  }
  reply = utf8::Printable(reply);
  return reply.c_str();
}

// The views shown from the start: those of the list that are views; the others are refused by
// name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vdp_views(const char* list, int size) {
  reply = host::RequestViews(std::string_view(list, static_cast<std::size_t>(size)));
  return reply.c_str();
}

// The start point as a pick at COL,ROW, made once the settings are typed.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vdp_pick(const char* text, int size) {
  const std::string_view value(text, static_cast<std::size_t>(size));
  const std::size_t comma = value.find(',');
  decltype(startPick) pixel{};
  if (comma != std::string_view::npos && Count(value.substr(0, comma), ScreenWidth - 1, pixel.column) &&
      Count(value.substr(comma + 1), ScreenHeight - 1, pixel.row)) {
    startPick = pixel;
    page::pickWaiting = true;
    reply.clear();
  } else {
    reply = "pick=" + utf8::Printable(value) + " refused: it takes COL,ROW, a pixel of the screen (0 to " +
            std::to_string(ScreenWidth - 1) + ", 0 to " + std::to_string(ScreenHeight - 1) + ")";
  }
  return reply.c_str();
}
