/*
 * Checks setting values against the entry field's own rule, turns accepted ones into the keys the
 * menu reads, and writes a program state back as a link query. Keys finds the setting and runs
 * Typeable before it builds anything; Visit wraps such keys into one trip through the menu. Link
 * goes the other way, from values to texts, with a mouse pick for a start point that lacks one.
 */
#include "interaction/settings.h"

#include <iterator>
#include <optional>

#include "interaction/entry_text.h"
#include "interaction/mouse_pick.h"
#include "platform/keycodes.h"

namespace settings {
namespace {

// A name or a value as a message shows it: one much longer than the field's cut short.
std::string Shown(std::string_view text) {
  constexpr std::size_t kShown = 24;
  return std::string(text.substr(0, kShown)) + (text.size() > kShown ? "..." : "");
}

std::string Names() {
  std::string names;
  for (const Setting& s : kSettings) names += std::string(names.empty() ? "" : ", ") + s.name;
  return names;
}

}  // namespace

bool Typeable(std::string_view value, std::string& why) {
  if (value.empty()) {
    why = "it is empty";
    return false;
  }
  if (value.size() > kEntryLength) {
    why = "it has " + std::to_string(value.size()) + " characters; the entry field takes at most " +
          std::to_string(kEntryLength);
    return false;
  }
  bool point = false, digit = false;
  // Takes gets the index as the length typed so far, so this replays the typing; the later
  // branches only choose the reason for a refusal.
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (Takes(i, point, c)) {
      point = point || c == '.';
      digit = digit || (c >= '0' && c <= '9');
    } else if (c == '.' && i == 0) {
      why = "it starts with \".\"; the entry field needs a digit or \"-\" first (write 0" + std::string(value) + ")";
      return false;
    } else if (c == '.' && point) {
      why = "it has a second \".\"";
      return false;
    } else if (c == '.') {
      // Only a 13th character gets here: kLastPoint is 11, so a "." at index 11, the 12th
      // character, is still taken.
      why = "its \".\" comes after the " + std::to_string(kLastPoint + 1) +
            "th character, where the entry field takes none";
      return false;
    } else if (c == 'e' || c == 'E') {
      why = "it has an exponent; the entry field takes digits only (write the number out)";
      return false;
    } else {
      why = "the entry field takes digits, one \".\" and a leading \"-\", not '" + std::string(1, c) + "'";
      return false;
    }
  }
  // "-" and "-." pass the loop, yet hold no number.
  if (!digit) {
    why = "it has no digit";
    return false;
  }
  return true;
}

bool Keys(std::string_view name, std::string_view value, std::string& keys, std::string& message) {
  const Setting* setting = nullptr;
  for (const Setting& s : kSettings) {
    if (name == s.name) setting = &s;
  }
  if (!setting) {
    message = "unknown setting '" + Shown(name) + "' (the settings are " + Names() + ")";
    return false;
  }
  std::string why;
  if (!Typeable(value, why)) {
    message = Shown(name) + "=" + Shown(value) + " refused: " + why;
    return false;
  }
  // Compared as numbers, so "0", "0.00" and "-0" are all refused: ScaleInForce turns each into 1.
  if (setting->scale && ScaleInForce(EntryTextToReal(value)) != EntryTextToReal(value)) {
    message = Shown(name) + "=" + Shown(value) + " refused: a scale of 0 is set to 1 by the menu";
    return false;
  }
  // X0 with -1.5 gives X, -1.5, Enter; a refusal leaves keys untouched.
  keys = setting->letter;
  keys += value;
  keys += static_cast<char>(kEnter);
  return true;
}

// The keys of several settings can be joined: each Enter returns to the menu, which then reads the
// next letter or the closing Esc.
std::string Visit(std::string_view keys) {
  std::string visit(1, static_cast<char>(kMenuKey));
  visit += keys;
  visit += static_cast<char>(kEsc);
  return visit;
}

std::string Link(const ProgramState& s, const std::string& views) {
  const Real values[] = {s.K, s.X0, s.Y0, s.Sx, s.Sy, s.EpsilonX, s.EpsilonY};
  // Checks the count only; the order must match kSettings too, since names are taken by index.
  static_assert(std::size(values) == std::size(kSettings));
  constexpr std::size_t kX0 = 1, kY0 = 2;
  std::optional<std::string> texts[std::size(values)];
  for (std::size_t i = 0; i < std::size(values); ++i) texts[i] = EntryTextFor(values[i]);
  // A picked start point seldom has a text: the link picks it again, after the scales are set.
  std::optional<PickPixel> pick;
  if (!texts[kX0] || !texts[kY0]) pick = PixelPicking(s.X0, s.Y0, s.Sx, s.Sy);
  std::string query, missing;
  const auto add = [](std::string& out, const std::string& item, const char* separator) {
    if (!out.empty()) out += separator;
    out += item;
  };
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const std::string name = kSettings[i].name;
    // A pick sets both coordinates, so it replaces X0 and Y0 together, even when one has a text,
    // and is written once.
    if (pick && (i == kX0 || i == kY0)) {
      if (i == kX0) add(query, "pick=" + std::to_string(pick->column) + "," + std::to_string(pick->row), "&");
    } else if (texts[i]) {
      add(query, name + "=" + *texts[i], "&");
    } else {
      add(missing, name, " ");
    }
  }
  if (!views.empty()) add(query, "views=" + views, "&");
  return query + "\t" + missing;
}

}  // namespace settings
