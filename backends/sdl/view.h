// The host's frame in the window: the 640x480 screen (composed with the views' layers while any
// is shown) with the instrument strip below it and the time panel below that while it is shown,
// scaled by the host's rule (host/frame.h) and letterboxed, and the mapping of window
// coordinates back to screen and strip pixels.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/host.h"
#include "platform/platform.h"

namespace view {

// Window rows below the screen, scaled with it as one picture: the instrument strip. The
// window is never made smaller than the screen and these.
constexpr int kBelowScreenRows = strip::kHeight;
constexpr int kPictureHeight = ScreenHeight + kBelowScreenRows;

// Shows the picture in this window from now on (null: in none).
void Attach(SDL_Window* window);
// The window changed size, or was uncovered: the next Present paints everything.
void Resized();
// The window now fills the display, or no longer does: a full screen is filled by the picture.
void FullScreen(bool on);
void Exposed();
// The size to open the window at in a free area of the desktop of w x h for a picture of
// 640 x pictureHeight: the picture's size there, and at least the picture's own.
SDL_Point WindowSize(int w, int h, int pictureHeight);
// Whether the next Present paints everything.
bool Stale();

// Brings the window up to date with the screen and the strip: everything after a resize, an
// exposure or a palette change, otherwise only the rows that changed since the last paint.
void Present(strip::Host& strip);

// The screen pixel under a window position, clamped to the screen; whether it lies on it.
std::uint16_t ToColumn(int x);
std::uint16_t ToRow(int y);
// Where window position (x, y) lies on the screen and on the strip (all but the kind and the
// button of a pointer event).
strip::PointerEvent PointerAt(int x, int y);

}  // namespace view
