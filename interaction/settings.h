// The parameters as a user types them into the menu: a setting NAME VALUE becomes the keys
// that type VALUE into NAME's entry field, and a value the field cannot take as it is written
// is refused with the reason. The page's link and the script's "set" both go through here,
// so both type the same keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/state.h"

namespace settings {

// The entry field's limits, which its own code and the check below share: at most 13
// characters, and a "." only while 2 more fit after it.
constexpr std::size_t kEntryLength = 13;
constexpr std::size_t kLastPoint = kEntryLength - 2;

// The entry field's rule: whether it takes key after a text of length characters (point: with
// a "." in it already): a digit while there is room, a "-" first, one "." after a character
// while 2 more fit after it.
constexpr bool Takes(std::size_t length, bool point, char key) {
  if (key >= '0' && key <= '9') return length < kEntryLength;
  if (key == '-') return length == 0;
  if (key == '.') return length > 0 && length <= kLastPoint && !point;
  return false;
}

// A zero scale would leave nothing to draw and no bounds to show: the menu sets it to 1.
inline Real ScaleInForce(Real scale) { return scale == 0 ? Real(1) : scale; }

// Opens the menu from the plot; the menu and the entry field ignore it, so it only ever opens.
constexpr std::uint8_t kMenuKey = ' ';

struct Setting {
  const char* name;    // as the link and the script write it
  char letter;         // the menu's key for it (its capital; the small letter works too)
  bool scale = false;  // a scale, which the menu keeps from 0
};

// In the menu's order.
inline constexpr Setting kSettings[] = {{"K", 'K'},        {"X0", 'X'},       {"Y0", 'Y'},      {"Sx", 'S', true},
                                        {"Sy", 'Z', true}, {"EpsilonX", 'E'}, {"EpsilonY", 'W'}};

// Whether the entry field, typed key by key, ends with exactly this text; if not, why.
bool Typeable(std::string_view value, std::string& why);

// The menu's keys for NAME := VALUE (its letter, the text, Enter), or false and a message that
// names the setting and the reason.
bool Keys(std::string_view name, std::string_view value, std::string& keys, std::string& message);

// A visit of the menu from the plot that types the given settings' keys and closes it.
std::string Visit(std::string_view keys);

// The link's query for these parameters and the views (their list, "" for none), each value
// written as the entry field types it exactly, a start point no text gives as the pick that
// gives it; after a tab, the names of those neither gives, blank-separated.
std::string Link(const ProgramState& s, const std::string& views);

}  // namespace settings
