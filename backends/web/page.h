// The page's own controls (page.cpp): on-screen keys, a link's settings, the link itself.
#pragma once

#include <string>

#include "model/state.h"

namespace page {

// Queues the menu visit that types the link's settings, once, when the screen comes on.
void TypeStartKeys();

// The link's query for these parameters, each written as the entry field types it exactly; after
// a tab, the names of those no text of the field gives, blank-separated.
std::string Link(const ProgramState& s);

}  // namespace page
