/*
 * Copies what changed in the host's frame into the window's surface and then shows those areas.
 * Present drives this: it fetches the surface and lays it out if needed, asks the frame for its
 * changes, paints them sharp or smooth, and updates the window. The other calls mostly leave marks
 * for it: a resize drops the surface, an exposure asks for a full repaint. The pointer functions
 * read the same layout, so a click is resolved against the picture as last laid out.
 */
#include "backends/sdl/view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "platform/backend.h"
#include "platform/palette.h"

namespace view {
namespace {

SDL_Window* window = nullptr;
SDL_Surface* surface = nullptr;  // the window's surface; null after a resize until fetched again
bool repaintAll = true;
bool fullScreen = false;
// The host's frame, and how it lies in the window.
frame::Frame picture;
// The start arrays hold edges: frame column i covers the window from columnStart[i] up to, but not
// including, columnStart[i + 1]. Rows work the same way.
frame::Layout layout;
// Stays true once set, so between a resize and the next Present positions are still mapped by the
// previous layout.
bool laidOut = false;
frame::Rect screenRect;  // where the screen lies in the window

// Reads the surface's size, so the surface must not be null.
void Layout() {
  layout.Fit(surface->w, surface->h, picture.Height(), fullScreen);
  screenRect = layout.Shown({0, 0, ScreenWidth, ScreenHeight});
  laidOut = true;
}

bool InStrip(int y) {
  return laidOut && y >= layout.rowStart[frame::kStripTop] && y < layout.rowStart[frame::kPanelTop];
}

// A window rectangle, clipped to the surface.
SDL_Rect Clipped(const frame::Rect& r) {
  const SDL_Rect rect{r.x, r.y, r.width, r.height}, all{0, 0, surface->w, surface->h};
  SDL_Rect clipped{};
  return SDL_IntersectRect(&rect, &all, &clipped) ? clipped : SDL_Rect{};
}

// Paints frame rectangle r, sharply scaled, into the window surface in the mapped colours, and
// returns the window rectangle it covers, clipped to the surface.
SDL_Rect PaintSharp(const frame::Rect& r, const Uint32 (&mapped)[frame::kColorCount]) {
  const int bpp = surface->format->BytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  const int* columnStart = layout.columnStart;
  std::uint8_t row[frame::kWidth];
  const int first = r.x, last = r.x + r.width - 1;
  // Both ends are cut to the surface, so a picture edge outside the window writes nothing there.
  const int from = std::max(columnStart[first], 0), to = std::min(columnStart[last + 1], surface->w);
  for (int y = r.y; y < r.y + r.height; ++y) {
    const int top = std::max(layout.rowStart[y], 0), bottom = std::min(layout.rowStart[y + 1], surface->h);
    if (top >= bottom || from >= to) continue;
    // The pixels land in row at their own frame columns, so the loops below index it with i and
    // not with i - first.
    picture.Row(y, row, first, last);
    std::uint8_t* line = base + static_cast<std::ptrdiff_t>(top) * surface->pitch;
    if (bpp == 4) {
      auto* out = reinterpret_cast<Uint32*>(line);
      for (int i = first; i <= last; ++i) {
        const Uint32 color = mapped[row[i]];
        for (int x = std::max(columnStart[i], from); x < std::min(columnStart[i + 1], to); ++x) out[x] = color;
      }
    } else {
      for (int i = first; i <= last; ++i) {
        const Uint32 color = mapped[row[i]];
        for (int x = std::max(columnStart[i], from); x < std::min(columnStart[i + 1], to); ++x)
          std::memcpy(line + x * bpp, &color, bpp);
      }
    }
    for (int y2 = top + 1; y2 < bottom; ++y2)
      std::memcpy(base + static_cast<std::ptrdiff_t>(y2) * surface->pitch + from * bpp, line + from * bpp,
                  (to - from) * bpp);
  }
  return Clipped(layout.Shown(r));
}

// Paints frame rectangle r, smoothly scaled (the host's box filter), and returns the window
// rectangle painted. The format's fields are copied into the painter, so that its stores, which
// may alias anything, do not make it read them again at every pixel.
SDL_Rect PaintSmooth(const frame::Rect& r) {
  const SDL_PixelFormat* f = surface->format;
  const int bpp = f->BytesPerPixel, pitch = surface->pitch;
  auto* const base = static_cast<std::uint8_t*>(surface->pixels);
  const Uint8 rl = f->Rloss, rs = f->Rshift, gl = f->Gloss, gs = f->Gshift, bl = f->Bloss, bs = f->Bshift;
  const Uint32 amask = f->Amask;
  // The painter has no bounds test of its own: it relies on Smooth to hand it positions inside the
  // surface.
  const frame::Rect painted = layout.Smooth(picture, r, [=](int x, int y, const palette::Rgb& rgb) {
    // Each channel loses its low bits and moves to its place. In a 5-6-5 format with red on top,
    // red 255 becomes 31 and then 63488. The alpha mask makes the pixel opaque where the format
    // has alpha.
    const Uint32 pixel =
        Uint32{rgb.red} >> rl << rs | Uint32{rgb.green} >> gl << gs | Uint32{rgb.blue} >> bl << bs | amask;
    std::memcpy(base + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(x) * bpp, &pixel, bpp);
  });
  return {painted.x, painted.y, painted.width, painted.height};
}

}  // namespace

// If no surface can be had yet, it stays null and Present tries again.
void Attach(SDL_Window* w) {
  window = w;
  fullScreen = false;
  surface = w ? SDL_GetWindowSurface(w) : nullptr;
  if (surface) Layout();
  repaintAll = true;
}

void FullScreen(bool on) {
  fullScreen = on;
  Resized();
}

// SDL's window surface is invalid after a resize, so the pointer must not be used again.
void Resized() {
  surface = nullptr;
  repaintAll = true;
}

void Exposed() { repaintAll = true; }

bool Stale() { return repaintAll; }

SDL_Point WindowSize(int w, int h, int pictureHeight) {
  const frame::Scale scale = frame::WindowSize(w, h, pictureHeight);
  return {scale.width, scale.height};
}

void Present(strip::Host& host) {
  platform::screenChanged = false;
  if (!window) return;
  if (!surface) {
    surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    Layout();
    repaintAll = true;
  }
  const frame::Frame::Changes& changes = picture.Update(&host, repaintAll);
  // Cleared only once Update has received it; the returns above leave the request standing for a
  // later call.
  repaintAll = false;
  // Update may have changed the frame's height, and the edges must fit it before anything is
  // painted.
  if (picture.Height() != layout.frameHeight) Layout();
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    picture.Forget();
    return;
  }
  // Blackens the bars around the picture, which no frame rectangle covers.
  if (changes.all) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  Uint32 mapped[frame::kColorCount];
  // Smooth painting never reads this table, so it is left unfilled then.
  if (!layout.smooth) {
    const frame::ColorTable& colors = picture.Colors();
    for (int i = 0; i < frame::kColorCount; ++i)
      mapped[i] = SDL_MapRGB(surface->format, colors[i].red, colors[i].green, colors[i].blue);
  }
  const auto paint = [&](const frame::Rect& r) { return layout.smooth ? PaintSmooth(r) : PaintSharp(r, mapped); };
  SDL_Rect rects[frame::Frame::kMostRects];
  int count = 0;
  if (changes.all) {
    paint({0, 0, frame::kWidth, picture.Height()});
  } else {
    // Sharp, the screen's changed spans alone are painted, and its rectangles only shown.
    if (!layout.smooth) {
      for (int i = 0; i < changes.spanCount; ++i) {
        const frame::Frame::Span& s = changes.spans[i];
        // A span includes its last column: 10 to 14 is 5 wide.
        PaintSharp({s.first, s.row, s.last - s.first + 1, 1}, mapped);
      }
    }
    for (int i = 0; i < changes.count; ++i) {
      const frame::Rect& r = changes.rects[i];
      // Above the strip, sharp pixels were already painted span by span, so only the window area
      // is worked out.
      const bool painted = !layout.smooth && r.y < frame::kStripTop;
      const SDL_Rect rect = painted ? Clipped(layout.Shown(r)) : paint(r);
      if (rect.w > 0 && rect.h > 0) rects[count++] = rect;
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (changes.all) {
    SDL_UpdateWindowSurface(window);
  } else if (count > 0) {
    SDL_UpdateWindowSurfaceRects(window, rects, count);
  }
}

std::uint16_t ToColumn(int x) { return laidOut ? static_cast<std::uint16_t>(layout.ColumnAt(x)) : 0; }

std::uint16_t ToRow(int y) { return laidOut ? static_cast<std::uint16_t>(layout.RowAt(y, 0, ScreenHeight - 1)) : 0; }

strip::PointerEvent PointerAt(int x, int y) {
  strip::PointerEvent at;
  at.onScreen = x >= screenRect.x && x < screenRect.x + screenRect.width && y >= screenRect.y &&
                y < screenRect.y + screenRect.height;
  at.column = ToColumn(x);
  at.row = ToRow(y);
  at.onStrip = InStrip(y);
  if (at.onStrip) {
    const int* columnStart = layout.columnStart;
    const int* stripRowStart = layout.rowStart + frame::kStripTop;
    // Finds the first edge beyond x and steps back one: with edges 0, 2, 4, 6 and x = 3 that edge
    // is number 2, so the column is 1. Beside the picture this gives -1 on the left and
    // ScreenWidth on the right.
    at.x = static_cast<int>(std::upper_bound(columnStart, columnStart + ScreenWidth + 1, x) - columnStart) - 1;
    at.y = static_cast<int>(std::upper_bound(stripRowStart, stripRowStart + strip::kHeight + 1, y) - stripRowStart) - 1;
  }
  return at;
}

}  // namespace view
