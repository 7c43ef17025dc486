// The page's own controls (page.cpp): on-screen keys, a link's settings, the link itself.
#pragma once

#include <string>

#include "model/state.h"
#include "platform/mouse_queue.h"
#include "views/views.h"

namespace page {

// Queues the menu visit that types the link's settings, once, when the screen comes on.
void TypeStartKeys();

// A link's pick waits for the program to have read the settings' keys.
extern bool pickWaiting;
// Once no key waits, gives the program the link's pick: the click that starts it and the
// click at its pixel, each pressed and released.
void ReplayPick(MouseQueue& mouse);

// The link's query for these parameters and views, each value written as the entry field
// types it exactly, a start point no text gives as the pick that gives it; after a tab, the
// names of those neither gives, blank-separated.
std::string Link(const ProgramState& s, views::Set shown);

}  // namespace page
