// The page's own controls (page.cpp): on-screen keys and a link's settings.
#pragma once

namespace page {

// Queues the menu visit that types the link's settings, once, when the screen comes on.
void TypeStartKeys();

}  // namespace page
