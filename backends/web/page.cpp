// What the page's own controls call: its on-screen keys and the settings a link gives at
// start-up.
#include "backends/web/page.h"

#include <emscripten.h>

#include <string>

#include "host/host.h"
#include "platform/backend.h"

namespace {

// The menu keys of the link's settings, typed once the screen is on.
std::string startKeys;
// The last text handed to the page; it stays valid until the next call.
std::string reply;

}  // namespace

namespace page {

void TypeStartKeys() {
  if (startKeys.empty()) return;
  for (const char code : settings::Visit(startKeys)) platform::PushKey(static_cast<std::uint8_t>(code));
  startKeys.clear();
}

}  // namespace page

// An on-screen key: the same PC key code a physical key queues.
extern "C" EMSCRIPTEN_KEEPALIVE void vdp_key(int code) {
  if (code >= 0 && code <= 255) platform::PushKey(static_cast<std::uint8_t>(code));
}

// One setting of the link, before the program starts: typed into the menu at start-up, or
// refused; returns the refusal, or "" when it will be typed.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vdp_setting(const char* name, const char* value) {
  std::string keys;
  reply.clear();
  if (settings::Keys(name, value, keys, reply)) startKeys += keys;
  return reply.c_str();
}
