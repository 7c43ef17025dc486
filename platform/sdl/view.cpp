#include "platform/sdl/view.h"

#include <algorithm>
#include <cstring>

#include "platform/backend.h"
#include "platform/palette.h"
#include "views/plane.h"
#include "views/time_series.h"

namespace view {
namespace {

constexpr int kBandRows = 16;  // screen rows gathered into one window update rectangle

SDL_Window* window = nullptr;
SDL_Surface* surface = nullptr;  // the window's surface; null after a resize until fetched again

// What the window shows: a copy of the screen as last painted and the colours it was painted
// in, and where the screen lies in the window.
std::uint8_t shown[ScreenWidth * ScreenHeight];
palette::Table shownColors{};
bool repaintAll = true;
SDL_Rect screenRect{};
// The first window column of each screen column, which is the strip's column too; [640] ends the last.
int columnStart[ScreenWidth + 1];
// Below the screen: the strip, then the time panel while it is shown.
constexpr int kMostBelowRows = strip::kHeight + views::kTimeHeight;
int belowRows = strip::kHeight;
int rowStart[ScreenHeight + kMostBelowRows + 1];  // the screen's rows, then the strip's and the panel's
int stripRowStart[kMostBelowRows + 1];  // the strip's rows and the panel's, spread over the window rows below the screen
bool laidOut = false;

void Layout() {
  const int w = surface->w, h = surface->h;
  const int pictureHeight = ScreenHeight + belowRows;
  const int factor = std::min(w / ScreenWidth, h / pictureHeight);
  int vw = ScreenWidth * factor, vh = pictureHeight * factor;
  if (factor < 1) {
    // A window smaller than the picture: the largest size of the same proportions, still nearest.
    if (w * pictureHeight <= h * ScreenWidth) {
      vw = w;
      vh = w * pictureHeight / ScreenWidth;
    } else {
      vh = h;
      vw = h * ScreenWidth / pictureHeight;
    }
  }
  const int left = (w - vw) / 2, top = (h - vh) / 2;
  // Window column x shows picture column floor((x - left) * 640 / vw); likewise for rows.
  for (int i = 0; i <= ScreenWidth; ++i) columnStart[i] = left + (i * vw + ScreenWidth - 1) / ScreenWidth;
  for (int i = 0; i <= pictureHeight; ++i) rowStart[i] = top + (i * vh + pictureHeight - 1) / pictureHeight;
  screenRect = {left, top, vw, rowStart[ScreenHeight] - top};
  const int stripTop = rowStart[ScreenHeight], stripHeight = rowStart[pictureHeight] - stripTop;
  for (int i = 0; i <= belowRows; ++i) stripRowStart[i] = stripTop + (i * stripHeight + belowRows - 1) / belowRows;
  laidOut = true;
}

bool InStrip(int y) { return laidOut && y >= stripRowStart[0] && y < stripRowStart[strip::kHeight]; }

// Paints rows of a picture below the screen (its first row at below-screen row top) in the
// given colours.
void PaintBelow(const strip::Picture& picture, strip::Picture::Rows rows, int top, const Uint32* mapped) {
  const int bpp = surface->format->BytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  for (int row = rows.first; row <= rows.last; ++row) {
    const std::uint8_t* source = picture.Row(row);
    for (int y = stripRowStart[top + row]; y < stripRowStart[top + row + 1]; ++y) {
      if (y < 0 || y >= surface->h) continue;
      std::uint8_t* line = base + static_cast<std::ptrdiff_t>(y) * surface->pitch;
      for (int i = 0; i < picture.Width(); ++i) {
        const Uint32 color = mapped[source[i]];
        for (int x = columnStart[i]; x < columnStart[i + 1]; ++x) {
          if (x >= 0 && x < surface->w) std::memcpy(line + x * bpp, &color, bpp);
        }
      }
    }
  }
}

// Paints the strip's rows that changed since the last paint (all of them when all is set), and
// the time panel's likewise, and returns whether it painted anything, with the rectangle.
bool PaintStrip(strip::Host& host, bool all, SDL_Rect& changed) {
  const strip::Picture::Rows rows = host.Draw(all);
  const strip::Picture::Rows panelRows = host.DrawPanel(all);
  if (rows.Empty() && panelRows.Empty()) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    host.Forget();
    return false;
  }
  if (!rows.Empty()) {
    const palette::Table colors = palette::Standard();
    Uint32 mapped[256] = {};
    for (int i = 0; i < 256; ++i)
      mapped[i] = SDL_MapRGB(surface->format, colors[i & 15].red, colors[i & 15].green, colors[i & 15].blue);
    PaintBelow(host.Strip(), rows, 0, mapped);
  }
  if (!panelRows.Empty()) {
    Uint32 mapped[256] = {};
    for (int i = 0; i < views::kColorCount; ++i) {
      const std::uint32_t rgb = views::ColorRgb(static_cast<std::uint8_t>(i));
      mapped[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
    PaintBelow(host.Panel(), panelRows, strip::kHeight, mapped);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const int first = rows.Empty() ? strip::kHeight + panelRows.first : rows.first;
  const int last = panelRows.Empty() ? rows.last : strip::kHeight + panelRows.last;
  changed = {columnStart[0], stripRowStart[first], columnStart[strip::kWidth] - columnStart[0],
             stripRowStart[last + 1] - stripRowStart[first]};
  changed.y = std::max(changed.y, 0);
  changed.h = std::min(changed.h, surface->h - changed.y);
  changed.w = std::min(changed.w, surface->w - changed.x);
  return changed.w > 0 && changed.h > 0;
}

// The layers over the screen while any is shown (the host's plane), else null.
const std::uint8_t* under = nullptr;
const std::uint8_t* over = nullptr;

// Paints screen columns first..last of one screen row into the window surface: the screen's
// colours, or with layers what they compose to (views::ComposedSource).
void PaintSpan(int row, int first, int last, const std::uint8_t* pixels, const Uint32 (&mapped)[views::kComposedColors]) {
  const int top = rowStart[row], bottom = rowStart[row + 1];
  if (top == bottom) return;
  const int bpp = surface->format->BytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  std::uint8_t* line = base + static_cast<std::ptrdiff_t>(top) * surface->pitch;
  const std::uint8_t* source = pixels + row * ScreenWidth;
  if (under || over) {
    const int at = row * ScreenWidth;
    for (int i = first; i <= last; ++i) {
      const Uint32 color =
          mapped[views::ComposedSource(source[i], under ? under[at + i] : 0, over ? over[at + i] : 0)];
      for (int x = columnStart[i]; x < columnStart[i + 1]; ++x) std::memcpy(line + x * bpp, &color, bpp);
    }
  } else if (bpp == 4) {
    auto* out = reinterpret_cast<Uint32*>(line);
    for (int i = first; i <= last; ++i) {
      const Uint32 color = mapped[source[i] & 15];
      for (int x = columnStart[i]; x < columnStart[i + 1]; ++x) out[x] = color;
    }
  } else {
    for (int i = first; i <= last; ++i) {
      const Uint32 color = mapped[source[i] & 15];
      for (int x = columnStart[i]; x < columnStart[i + 1]; ++x) std::memcpy(line + x * bpp, &color, bpp);
    }
  }
  const int left = columnStart[first] * bpp, width = (columnStart[last + 1] - columnStart[first]) * bpp;
  for (int y = top + 1; y < bottom; ++y)
    std::memcpy(base + static_cast<std::ptrdiff_t>(y) * surface->pitch + left, line + left, width);
}

}  // namespace

void Attach(SDL_Window* w) {
  window = w;
  surface = w ? SDL_GetWindowSurface(w) : nullptr;
  if (surface) Layout();
  repaintAll = true;
}

void Resized() {
  surface = nullptr;
  repaintAll = true;
}

void Exposed() { repaintAll = true; }

bool Stale() { return repaintAll; }

void Present(strip::Host& host) {
  platform::screenChanged = false;
  if (!window) return;
  if (!surface) {
    surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    Layout();
    repaintAll = true;
  }
  // The views: the layers changed or came or went, the panel came or went.
  if (host.IsOpen()) {
    if (host.UpdateLayers()) repaintAll = true;
    const int below = strip::kHeight + (host.PanelShown() ? views::kTimeHeight : 0);
    if (below != belowRows) {
      belowRows = below;
      Layout();
      repaintAll = true;
    }
    under = host.LayersShown() ? host.Layers().Under() : nullptr;
    over = host.LayersShown() ? host.Layers().Over() : nullptr;
  } else {
    under = over = nullptr;
  }
  const Screen screen = CurrentScreen();
  const palette::Table colors = palette::Shown();
  if (colors != shownColors) repaintAll = true;
  shownColors = colors;
  Uint32 mapped[views::kComposedColors];
  for (int i = 0; i < 16; ++i) mapped[i] = SDL_MapRGB(surface->format, colors[i].red, colors[i].green, colors[i].blue);
  for (int i = 0; i < views::kColorCount; ++i) {
    const std::uint32_t rgb = views::ColorRgb(static_cast<std::uint8_t>(i));
    mapped[views::kComposedView + i] =
        SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
  }
  if (repaintAll) {
    repaintAll = false;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    for (int row = 0; row < ScreenHeight; ++row) PaintSpan(row, 0, ScreenWidth - 1, screen.pixels, mapped);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    std::memcpy(shown, screen.pixels, sizeof shown);
    SDL_Rect strip;
    if (host.IsOpen()) PaintStrip(host, true, strip);
    SDL_UpdateWindowSurface(window);
    return;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  SDL_Rect rects[ScreenHeight / kBandRows + 1];
  int count = 0;
  for (int band = 0; band < ScreenHeight; band += kBandRows) {
    int first = ScreenWidth, last = -1, top = -1, bottom = -1;
    for (int row = band; row < band + kBandRows; ++row) {
      const std::uint8_t* now = screen.pixels + row * ScreenWidth;
      std::uint8_t* before = shown + row * ScreenWidth;
      if (std::memcmp(now, before, ScreenWidth) == 0) continue;
      int a = 0, b = ScreenWidth - 1;
      while (now[a] == before[a]) ++a;
      while (now[b] == before[b]) --b;
      std::memcpy(before + a, now + a, b - a + 1);
      PaintSpan(row, a, b, screen.pixels, mapped);
      first = std::min(first, a);
      last = std::max(last, b);
      if (top < 0) top = row;
      bottom = row;
    }
    if (last < 0) continue;
    const SDL_Rect rect{columnStart[first], rowStart[top], columnStart[last + 1] - columnStart[first],
                        rowStart[bottom + 1] - rowStart[top]};
    if (rect.w > 0 && rect.h > 0) rects[count++] = rect;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (host.IsOpen() && PaintStrip(host, false, rects[count])) ++count;
  if (count > 0) SDL_UpdateWindowSurfaceRects(window, rects, count);
}

std::uint16_t ToColumn(int x) {
  if (screenRect.w <= 0) return 0;
  const long long column = static_cast<long long>(x - screenRect.x) * ScreenWidth / screenRect.w;
  return static_cast<std::uint16_t>(std::clamp(column, 0LL, static_cast<long long>(ScreenWidth - 1)));
}

std::uint16_t ToRow(int y) {
  if (screenRect.h <= 0) return 0;
  const long long row = static_cast<long long>(y - screenRect.y) * ScreenHeight / screenRect.h;
  return static_cast<std::uint16_t>(std::clamp(row, 0LL, static_cast<long long>(ScreenHeight - 1)));
}

strip::PointerEvent PointerAt(int x, int y) {
  strip::PointerEvent at;
  at.onScreen =
      x >= screenRect.x && x < screenRect.x + screenRect.w && y >= screenRect.y && y < screenRect.y + screenRect.h;
  at.column = ToColumn(x);
  at.row = ToRow(y);
  at.onStrip = InStrip(y);
  if (at.onStrip) {
    at.x = static_cast<int>(std::upper_bound(columnStart, columnStart + ScreenWidth + 1, x) - columnStart) - 1;
    at.y = static_cast<int>(std::upper_bound(stripRowStart, stripRowStart + strip::kHeight + 1, y) - stripRowStart) - 1;
  }
  return at;
}

}  // namespace view
