// The page's own controls (page.cpp): on-screen keys and a link's settings.
#pragma once

#include "platform/mouse_queue.h"

namespace page {

// Queues the menu visit that types the link's settings, once, when the screen comes on.
void TypeStartKeys();

// A link's pick waits for the program to have read the settings' keys.
extern bool pickWaiting;
// Once no key waits, gives the program the link's pick: the click that starts it and the
// click at its pixel, each pressed and released.
void ReplayPick(MouseQueue& mouse);

}  // namespace page
