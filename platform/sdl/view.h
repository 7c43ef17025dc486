// The picture in the window: the 640x480 screen with the instrument strip below it, scaled
// together by the largest whole factor that fits (nearest, letterboxed), and the mapping of
// window coordinates back to screen pixels.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/platform.h"
#include "platform/sdl/strip_view.h"

namespace view {

// Window rows below the screen, scaled with it as one picture: the instrument strip. The
// window is never made smaller than the screen and these.
constexpr int kBelowScreenRows = stripview::kHeight;
constexpr int kPictureHeight = ScreenHeight + kBelowScreenRows;

// Shows the picture in this window from now on (null: in none).
void Attach(SDL_Window* window);
// The window changed size, or was uncovered: the next Present paints everything.
void Resized();
void Exposed();
// Whether the next Present paints everything.
bool Stale();

// Brings the window up to date with the screen: everything after a resize, an exposure or a
// palette change, otherwise only the rows that changed since the last paint.
void Present();

// The screen pixel under a window position, clamped to the screen; whether it lies on it.
std::uint16_t ToColumn(int x);
std::uint16_t ToRow(int y);
bool OnScreen(int x, int y);

}  // namespace view
