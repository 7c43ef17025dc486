/*
 * Shows the program's screen, with the instrument strip below it, as one centred picture scaled to
 * an SDL window's surface. Layout turns the window size into tables of start positions, which the
 * painting and the pointer mapping both read, so a point maps back through the scale it was drawn
 * with. Present compares the screen with a copy of what was last painted and repaints the
 * differences, or everything when the repaint flag is set or the colours changed. The state is
 * shared by the whole file, so it serves one window at a time: Attach names it, and Resized drops
 * its surface until the next Present fetches a new one and lays it out again.
 */
#include "platform/sdl/view.h"

#include <algorithm>
#include <cstring>

#include "platform/backend.h"
#include "platform/palette.h"

namespace view {
namespace {

constexpr int kBandRows = 16;  // screen rows gathered into one window update rectangle

SDL_Window* window = nullptr;
SDL_Surface* surface = nullptr;  // the window's surface; null after a resize until fetched again

// What the window shows: a copy of the screen as last painted and the colours it was painted
// in, and where the screen lies in the window.
std::uint8_t shown[ScreenWidth * ScreenHeight];
palette::Table shownColors{};
// Starts true because the copy in shown means nothing until one full paint has filled it.
bool repaintAll = true;
SDL_Rect screenRect{};
// The first window column of each screen column, which is the strip's column too; [640] ends the last.
int columnStart[ScreenWidth + 1];
// Entry i + 1 ends row i; two equal entries mean that the row has no window row of its own, as
// happens when the picture is shrunk.
int rowStart[kPictureHeight + 1];       // the screen's rows, then the strip's
int stripRowStart[strip::kHeight + 1];  // the strip's rows, spread over the window rows below the screen
bool laidOut = false;

// Needs a surface. The scale is the largest whole factor that fits both ways, so all pixels come
// out the same size: a window 1500 wide and tall enough gives factor 2, a picture 1280 wide and a
// left margin of 110.
void Layout() {
  const int w = surface->w, h = surface->h;
  const int factor = std::min(w / ScreenWidth, h / kPictureHeight);
  int vw = ScreenWidth * factor, vh = kPictureHeight * factor;
  if (factor < 1) {
    // A window smaller than the picture: the largest size of the same proportions, still nearest.
    if (w * kPictureHeight <= h * ScreenWidth) {
      vw = w;
      vh = w * kPictureHeight / ScreenWidth;
    } else {
      vh = h;
      vw = h * ScreenWidth / kPictureHeight;
    }
  }
  const int left = (w - vw) / 2, top = (h - vh) / 2;
  // Window column x shows picture column floor((x - left) * 640 / vw); likewise for rows.
  for (int i = 0; i <= ScreenWidth; ++i) columnStart[i] = left + (i * vw + ScreenWidth - 1) / ScreenWidth;
  // Adding the divisor less one rounds the starts up, which makes them the inverse of that floor.
  // With a picture 320 wide, columns 0, 1, 2 and 3 start at 0, 1, 1 and 2: column 1 is empty, and
  // window column 1 shows column 2.
  for (int i = 0; i <= kPictureHeight; ++i) rowStart[i] = top + (i * vh + kPictureHeight - 1) / kPictureHeight;
  screenRect = {left, top, vw, rowStart[ScreenHeight] - top};
  // The strip is spread between the rounded ends of its own part, so it meets the screen's last
  // row without a gap or an overlap.
  const int stripTop = rowStart[ScreenHeight], stripHeight = rowStart[kPictureHeight] - stripTop;
  for (int i = 0; i <= strip::kHeight; ++i)
    stripRowStart[i] = stripTop + (i * stripHeight + strip::kHeight - 1) / strip::kHeight;
  laidOut = true;
}

bool InStrip(int y) { return laidOut && y >= stripRowStart[0] && y < stripRowStart[strip::kHeight]; }

// Paints the strip's rows that changed since the last paint (all of them when all is set) and
// returns whether it painted anything, with the rectangle.
bool PaintStrip(strip::Host& host, bool all, SDL_Rect& changed) {
  const strip::Picture::Rows rows = host.Draw(all);
  if (rows.Empty()) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    host.Forget();
    return false;
  }
  // The strip keeps the standard colours, so a background colour set by the program does not tint
  // it.
  const palette::Table colors = palette::Standard();
  Uint32 mapped[16];
  for (int i = 0; i < 16; ++i) mapped[i] = SDL_MapRGB(surface->format, colors[i].red, colors[i].green, colors[i].blue);
  const int bpp = surface->format->BytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  for (int row = rows.first; row <= rows.last; ++row) {
    const std::uint8_t* source = host.Strip().Row(row);
    for (int y = stripRowStart[row]; y < stripRowStart[row + 1]; ++y) {
      if (y < 0 || y >= surface->h) continue;
      std::uint8_t* line = base + static_cast<std::ptrdiff_t>(y) * surface->pitch;
      for (int i = 0; i < strip::kWidth; ++i) {
        const Uint32 color = mapped[source[i] & 15];
        for (int x = columnStart[i]; x < columnStart[i + 1]; ++x) {
          if (x >= 0 && x < surface->w) std::memcpy(line + x * bpp, &color, bpp);
        }
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // rows.last is inclusive, so the rectangle ends where the row after it starts.
  changed = {columnStart[0], stripRowStart[rows.first], columnStart[strip::kWidth] - columnStart[0],
             stripRowStart[rows.last + 1] - stripRowStart[rows.first]};
  changed.y = std::max(changed.y, 0);
  changed.h = std::min(changed.h, surface->h - changed.y);
  changed.w = std::min(changed.w, surface->w - changed.x);
  return changed.w > 0 && changed.h > 0;
}

// Paints screen columns first..last of one screen row into the window surface.
void PaintSpan(int row, int first, int last, const std::uint8_t* pixels, const Uint32 (&mapped)[16]) {
  const int top = rowStart[row], bottom = rowStart[row + 1];
  if (top == bottom) return;
  const int bpp = surface->format->BytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  std::uint8_t* line = base + static_cast<std::ptrdiff_t>(top) * surface->pitch;
  const std::uint8_t* source = pixels + row * ScreenWidth;
  if (bpp == 4) {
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

// SDL invalidates a window's surface when the window is resized, so the old pointer must not be
// used again.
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
  const Screen screen = CurrentScreen();
  const palette::Table colors = palette::Shown();
  // A palette change alters pixels whose indices stayed the same, which the comparison with shown
  // cannot find.
  if (colors != shownColors) repaintAll = true;
  shownColors = colors;
  Uint32 mapped[16];
  for (int i = 0; i < 16; ++i) mapped[i] = SDL_MapRGB(surface->format, colors[i].red, colors[i].green, colors[i].blue);
  if (repaintAll) {
    repaintAll = false;
    // The black fill also clears the margins that the picture leaves around itself.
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
  // Nothing has been copied into shown yet, so after a failed lock the next call still finds the
  // same differences.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // One rectangle for each of the 30 bands, and one more for the strip.
  SDL_Rect rects[ScreenHeight / kBandRows + 1];
  int count = 0;
  for (int band = 0; band < ScreenHeight; band += kBandRows) {
    // Each band's rectangle encloses all its changes: column 10 changed in row 3 and column 40 in
    // row 7 give columns 10 to 40 of rows 3 to 7. Only the changed spans are painted, as the rest
    // of the rectangle already holds the right pixels.
    int first = ScreenWidth, last = -1, top = -1, bottom = -1;
    for (int row = band; row < band + kBandRows; ++row) {
      const std::uint8_t* now = screen.pixels + row * ScreenWidth;
      std::uint8_t* before = shown + row * ScreenWidth;
      if (std::memcmp(now, before, ScreenWidth) == 0) continue;
      // The rows are known to differ, so both scans stop inside the row without a bounds check.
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
    // In a shrunken picture a change may fall on rows or columns that have no window pixels.
    if (rect.w > 0 && rect.h > 0) rects[count++] = rect;
  }
  // Unlocked first because PaintStrip takes its own lock.
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (host.IsOpen() && PaintStrip(host, false, rects[count])) ++count;
  if (count > 0) SDL_UpdateWindowSurfaceRects(window, rects, count);
}

// Points outside the screen give the nearest edge column: with the screen 1280 wide at window
// column 0, x = 1279 gives 639, and so does any x beyond it.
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
    // The last start not beyond x is the column shown there, even where empty columns share a
    // start: with starts 0, 2, 4, x = 3 gives 1. InStrip tests the row alone, so x is -1 left of
    // the picture and ScreenWidth right of it.
    at.x = static_cast<int>(std::upper_bound(columnStart, columnStart + ScreenWidth + 1, x) - columnStart) - 1;
    at.y = static_cast<int>(std::upper_bound(stripRowStart, stripRowStart + strip::kHeight + 1, y) - stripRowStart) - 1;
  }
  return at;
}

}  // namespace view
