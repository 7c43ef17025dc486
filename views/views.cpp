#include "views/views.h"

#include "platform/utf8.h"

namespace views {

namespace {

struct Name {
  std::string_view name;
  Set layers;
};
constexpr Name kNames[] = {{"cycle", kCycle},     {"nullclines", kNullclines}, {"field", kField},
                           {"time", kTime},       {"orbit", kOrbit},           {"numbers", kNumbers},
                           {"lienard", kLienard}, {"sweep", kSweep},           {"all", kAll}};

// Chosen to stand apart from the 16 standard colours (whose channels are only 00, 55, AA,
// FF) and from the orbit's light red: the field grey, the nullclines mid, the cycle bright.
constexpr std::uint32_t kRgb[kColorCount] = {
    0x000000,  // clear (never shown)
    0x62707E,  // field line: a grey a projector still shows on black
    0xA6B4C2,  // field head: brighter, with the arrowhead
    0x4878C8,  // nullcline dx/dt = 0
    0x9A62D8,  // nullcline dy/dt = 0
    0x3CE6C8,  // true cycle
    0x3CE6C8,  // its note
    0x0C0C10,  // panel background
    0x46505A,  // panel axes
    0xB4BEC8,  // panel text
    0xF08C3C,  // x(t)
    0x64C8F0,  // y(t)
    0x3CE6C8,  // crossings
    0xE6B43C,  // true orbit
    0xFFF0A0,  // the true point
    0xC8B464,  // tick values
    0x8C7AB4,  // the cubic
    0xD296F0,  // its slow branches
    0xF06E6E,  // the plotted orbit in a panel
    0xE6D23C,  // small-K law
    0x64DC64,  // large-K law
    0xF0F0F0,  // the K in force, the plotted period
};

}  // namespace

bool ParseList(std::string_view text, Set& shown, std::string& message) {
  Set set = 0;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    const Name* found = nullptr;
    for (const Name& n : kNames) {
      if (n.name == item) found = &n;
    }
    if (!found) {
      message = item.empty() ? "an empty name in the list of views '" + utf8::Printable(text) + "'"
                             : "unknown view '" + utf8::Printable(item) +
                                   "' (cycle, nullclines, field, time, orbit, numbers, lienard, sweep or all)";
      return false;
    }
    set |= found->layers;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  shown = set;
  return true;
}

std::string ListOf(Set shown) {
  std::string list;
  for (const Name& n : kNames) {
    // "all" and any other name of several views is left to their own names.
    if ((n.layers & (n.layers - 1)) != 0 || !(shown & n.layers)) continue;
    if (!list.empty()) list += ',';
    list += n.name;
  }
  return list;
}

Set& Requested() {
  static Set requested = 0;
  return requested;
}

std::uint32_t ColorRgb(std::uint8_t color) { return color < kColorCount ? kRgb[color] : 0; }

ColorTable Colors() {
  ColorTable table;
  for (int i = 0; i < kColorCount; ++i)
    table[i] = {static_cast<std::uint8_t>(kRgb[i] >> 16), static_cast<std::uint8_t>(kRgb[i] >> 8),
                static_cast<std::uint8_t>(kRgb[i])};
  return table;
}

}  // namespace views
