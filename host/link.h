// The page's link, both ways: the views a link asks for, and the link for what is in force.
#pragma once

#include <string>
#include <string_view>

#include "host/strip_host.h"

namespace host {

// Asks for the views of a comma-separated list from the start; the names that are no view are
// refused. Returns the refusal (names escaped, with the views that are shown), or "".
std::string RequestViews(std::string_view list);

// The link's query for the orbit the strip follows and the views it shows (settings::Link).
std::string Link(const strip::Host& strip);

}  // namespace host
