/*
 * Turns a comma-separated list of view names into the requested set, and the strip's state back
 * into link text.
 */
#include "host/link.h"

#include "interaction/settings.h"
#include "platform/utf8.h"
#include "views/views.h"

namespace host {

std::string RequestViews(std::string_view text) {
  views::Set shown = 0;
  std::string refused;
  // The body runs before the comma test, so an empty text, like the tail of "a,", yields one empty
  // item, which is refused.
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    views::Set one = 0;
    std::string why;
    if (item.empty()) {
      why = "an empty name";
    } else if (!views::ParseList(item, one, why)) {
      why = utf8::Printable(why);
    }
    if (why.empty()) {
      shown |= one;
    } else {
      refused += (refused.empty() ? "" : "; ") + why;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Replaces the earlier request even after refusals; if no name was accepted, the set becomes
  // empty.
  views::Requested() = shown;
  if (refused.empty()) return "";
  return "views=" + utf8::Printable(text) + ": " + refused + "; shown " +
         (shown ? views::ListOf(shown) : std::string("none"));
}

std::string Link(const strip::Host& strip) {
  return settings::Link(strip.Started(), strip.Views() ? views::ListOf(strip.Views()) : std::string());
}

}  // namespace host
