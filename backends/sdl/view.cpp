#include "backends/sdl/view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/host.h"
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
bool repaintAll = true;
SDL_Rect screenRect{};
// The first window column of each screen column, which is the strip's column too; [640] ends the last.
int columnStart[ScreenWidth + 1];
// Below the screen: the strip, then the time panel while it is shown.
constexpr int kMostBelowRows = strip::kHeight + views::kTimeHeight;
int belowRows = strip::kHeight;
int rowStart[ScreenHeight + kMostBelowRows + 1];  // the screen's rows, then the strip's and the panel's
int stripRowStart[kMostBelowRows + 1];            // the strip's rows and the panel's, in window rows
bool laidOut = false;

// Below this share of the window's width or height filled by the largest whole factor, the
// picture is scaled smoothly to fill the window instead: a 1x picture in a window 1.3 times its
// size is, a 2x picture in one 2.1 times its size stays sharp.
constexpr int kSharpShareEighths = 7;

// The smooth scaling: window pixel x averages the picture columns its span
// [(x - left) * 640 / vw, (x - left + 1) * 640 / vw) covers, weighted by the part covered; at a
// scale above 1 a span covers one column or parts of two. The same for rows. This is the
// picture enlarged by a whole factor and then reduced to fit with a box filter, with the shares
// exact instead of counted in enlarged pixels and no enlarged copy: window pixels inside a
// picture pixel stay its colour, only those on its edges mix two, so every picture pixel keeps
// at least half of some window row and of some window column.
bool smooth = false;
bool fullScreen = false;
int left = 0, top = 0, width = 0, height = 0;        // where the picture lies in the window
std::vector<std::uint16_t> sourceColumn, sourceRow;  // the first picture column or row of each window pixel
std::vector<std::uint16_t> columnWeight, rowWeight;  // its share, out of kWhole; the next one has the rest
constexpr int kWhole = 1024;

// The spans of one axis: window pixels 0..size-1 over picture pixels 0..count-1.
void Spans(int size, int count, std::vector<std::uint16_t>& first, std::vector<std::uint16_t>& weight) {
  first.resize(size);
  weight.resize(size);
  for (int x = 0; x < size; ++x) {
    // In units of 1/size of a picture pixel: the span is [x * count, (x + 1) * count).
    const long long from = static_cast<long long>(x) * count, to = from + count;
    const int a = static_cast<int>(from / size);
    const long long edge = static_cast<long long>(a + 1) * size;
    first[x] = static_cast<std::uint16_t>(a);
    weight[x] = static_cast<std::uint16_t>(to <= edge ? kWhole : ((edge - from) * kWhole + count / 2) / count);
  }
}

// The window pixel whose centre lies on each picture pixel first: window pixel x shows (and
// picks) picture pixel floor((x + 1/2) * count / size), the one that covers most of it.
void CentreStarts(int origin, int size, int count, int* start) {
  start[0] = origin;
  for (int i = 1; i <= count; ++i)
    start[i] = origin + static_cast<int>((2LL * i * size - count + 2LL * count - 1) / (2LL * count));
}

// How a picture of 640 x pictureHeight is scaled in an area of w x h: whether smoothly, and its
// size there.
struct Scale {
  bool smooth;
  int width, height;
};

Scale ScaleFor(int w, int h, int pictureHeight, bool filled) {
  const int factor = std::min(w / ScreenWidth, h / pictureHeight);
  // The largest size of the picture's proportions that fits: the whole height where the width
  // it takes fits, so that a window opened at such a size (WindowSize) is filled again.
  int fitW = h * ScreenWidth / pictureHeight, fitH = h;
  if (fitW > w) {
    fitW = w;
    fitH = w * pictureHeight / ScreenWidth;
  }
  // An area to be filled (full screen) is; a window keeps the sharp whole factor when it fills
  // most of it. Below a factor of 1 the picture is scaled by nearest pixels, not smoothly.
  const int vw = ScreenWidth * factor, vh = pictureHeight * factor;
  const bool smooth =
      factor >= 1 &&
      (filled ? vh < fitH && vw < fitW : vh * 8 < fitH * kSharpShareEighths && vw * 8 < fitW * kSharpShareEighths);
  if (factor < 1 || smooth) return {smooth, fitW, fitH};
  return {false, vw, vh};
}

void Layout() {
  const int w = surface->w, h = surface->h;
  const int pictureHeight = ScreenHeight + belowRows;
  const Scale scale = ScaleFor(w, h, pictureHeight, fullScreen);
  smooth = scale.smooth;
  const int vw = scale.width, vh = scale.height;
  left = (w - vw) / 2;
  top = (h - vh) / 2;
  width = vw;
  height = vh;
  if (smooth) {
    Spans(vw, ScreenWidth, sourceColumn, columnWeight);
    Spans(vh, pictureHeight, sourceRow, rowWeight);
    CentreStarts(left, vw, ScreenWidth, columnStart);
    CentreStarts(top, vh, pictureHeight, rowStart);
  } else {
    // Window column x shows picture column floor((x - left) * 640 / vw); likewise for rows.
    for (int i = 0; i <= ScreenWidth; ++i) columnStart[i] = left + (i * vw + ScreenWidth - 1) / ScreenWidth;
    for (int i = 0; i <= pictureHeight; ++i) rowStart[i] = top + (i * vh + pictureHeight - 1) / pictureHeight;
  }
  screenRect = {left, top, vw, rowStart[ScreenHeight] - top};
  for (int i = 0; i <= belowRows; ++i) stripRowStart[i] = rowStart[ScreenHeight + i];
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
    const views::ColorTable colors = views::Colors();
    Uint32 mapped[256] = {};
    for (int i = 0; i < views::kColorCount; ++i)
      mapped[i] = SDL_MapRGB(surface->format, colors[i].red, colors[i].green, colors[i].blue);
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
void PaintSpan(int row, int first, int last, const std::uint8_t* pixels,
               const Uint32 (&mapped)[views::kComposedColors]) {
  const int top = rowStart[row], bottom = rowStart[row + 1];
  if (top == bottom) return;
  const int bpp = surface->format->BytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  std::uint8_t* line = base + static_cast<std::ptrdiff_t>(top) * surface->pitch;
  const std::uint8_t* source = pixels + row * ScreenWidth;
  if (under || over) {
    const int at = row * ScreenWidth;
    for (int i = first; i <= last; ++i) {
      const Uint32 color = mapped[views::ComposedSource(source[i], under ? under[at + i] : 0, over ? over[at + i] : 0)];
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

// The pixel value of a colour in the surface's format (the window's formats are RGB, never
// indexed: SDL_MapRGB's result, without its call per pixel).
Uint32 Pack(const SDL_PixelFormat* f, unsigned r, unsigned g, unsigned b) {
  return (r >> f->Rloss) << f->Rshift | (g >> f->Gloss) << f->Gshift | (b >> f->Bloss) << f->Bshift | f->Amask;
}

// The colours the smooth scaling mixes, in one table: the screen's shown colours and the view
// colours after them (views::ComposedSource's indices, the panel's too), then the strip's, then
// black for what has no colour.
constexpr int kStripColors = views::kComposedColors;
constexpr int kNoColor = kStripColors + 16;
palette::Rgb mixed[kNoColor + 1];

void SetMixed(const palette::Table& screenColors) {
  const views::ComposedTable composed = views::ComposedColors(screenColors);
  std::copy(composed.begin(), composed.end(), mixed);
  const palette::Table standard = palette::Standard();
  for (int i = 0; i < 16; ++i) mixed[kStripColors + i] = standard[i];
  mixed[kNoColor] = {0, 0, 0};
}

// Picture row r as indices into mixed: the screen's from the copy shown (composed while layers
// are shown), the strip's and the panel's from the host.
void FetchRow(int r, strip::Host& host, std::uint8_t* out) {
  if (r < ScreenHeight) {
    const std::uint8_t* source = shown + r * ScreenWidth;
    if (under || over) {
      const int at = r * ScreenWidth;
      for (int i = 0; i < ScreenWidth; ++i)
        out[i] = static_cast<std::uint8_t>(
            views::ComposedSource(source[i], under ? under[at + i] : 0, over ? over[at + i] : 0));
    } else {
      for (int i = 0; i < ScreenWidth; ++i) out[i] = source[i] & 15;
    }
  } else if (r < ScreenHeight + strip::kHeight) {
    const std::uint8_t* source = host.IsOpen() ? host.Strip().Row(r - ScreenHeight) : nullptr;
    for (int i = 0; i < ScreenWidth; ++i)
      out[i] = static_cast<std::uint8_t>(kStripColors + (source ? source[i] & 15 : 0));
  } else {
    const std::uint8_t* source = host.PanelShown() ? host.Panel().Row(r - ScreenHeight - strip::kHeight) : nullptr;
    for (int i = 0; i < ScreenWidth; ++i)
      out[i] = static_cast<std::uint8_t>(source && source[i] < views::kColorCount ? views::kComposedView + source[i]
                                                                                  : kNoColor);
  }
}

// Paints, smoothly scaled, every window pixel that shows part of picture rows firstRow..lastRow
// and columns firstColumn..lastColumn, and returns the window rectangle painted.
SDL_Rect PaintSmooth(int firstRow, int lastRow, int firstColumn, int lastColumn, strip::Host& host) {
  const int pictureHeight = ScreenHeight + belowRows;
  // The two picture rows under the current window row, fetched once for all window rows they
  // lie under (the window has at least as many rows as the picture, so each next window row
  // starts on the same picture row or on the next).
  std::uint8_t buffers[2][ScreenWidth];
  std::uint8_t *a = buffers[0], *b = buffers[1];
  int heldA = -1, heldB = -1;
  // The window pixels touching the rows and columns: from floor(first * size / count) to
  // ceil((last + 1) * size / count), exclusive.
  const int x0 = firstColumn * width / ScreenWidth, x1 = ((lastColumn + 1) * width + ScreenWidth - 1) / ScreenWidth;
  const int y0 = firstRow * height / pictureHeight, y1 = ((lastRow + 1) * height + pictureHeight - 1) / pictureHeight;
  const SDL_PixelFormat* format = surface->format;
  const int bpp = format->BytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  for (int y = y0; y < y1; ++y) {
    const int ra = sourceRow[y], rb = std::min(ra + 1, pictureHeight - 1);
    if (ra != heldA) {
      if (ra == heldB) {
        std::swap(a, b);
        std::swap(heldA, heldB);
      } else {
        FetchRow(ra, host, a);
        heldA = ra;
      }
    }
    if (rb != heldB) {
      FetchRow(rb, host, b);
      heldB = rb;
    }
    const unsigned wa = rowWeight[y], wb = kWhole - wa;
    std::uint8_t* line =
        base + static_cast<std::ptrdiff_t>(top + y) * surface->pitch + static_cast<std::ptrdiff_t>(left) * bpp;
    for (int x = x0; x < x1; ++x) {
      const int c = sourceColumn[x], d = std::min(c + 1, ScreenWidth - 1);
      const unsigned wc = columnWeight[x], wd = kWhole - wc;
      // The colours of the up to four picture pixels under the window pixel, by their shares.
      const palette::Rgb& ac = mixed[a[c]];
      const palette::Rgb& ad = mixed[a[d]];
      const palette::Rgb& bc = mixed[b[c]];
      const palette::Rgb& bd = mixed[b[d]];
      const unsigned w1 = wa * wc, w2 = wa * wd, w3 = wb * wc, w4 = wb * wd;
      constexpr unsigned kHalf = kWhole * kWhole / 2;
      const auto mix = [&](std::uint8_t palette::Rgb::*channel) {
        return (ac.*channel * w1 + ad.*channel * w2 + bc.*channel * w3 + bd.*channel * w4 + kHalf) / (kWhole * kWhole);
      };
      const Uint32 pixel = Pack(format, mix(&palette::Rgb::red), mix(&palette::Rgb::green), mix(&palette::Rgb::blue));
      std::memcpy(line + x * bpp, &pixel, bpp);
    }
  }
  return {left + x0, top + y0, x1 - x0, y1 - y0};
}

// The screen's rows that changed since the copy shown, gathered in bands of kBandRows rows:
// the copy is brought up to date row by row, each changed row's span handed to row(r, first,
// last) as it is taken; returns the number of bands with a change.
struct Band {
  int first, last, top, bottom;  // the columns and the rows that changed
};
template <class Row>
int TakeChangedBands(const std::uint8_t* screen, Band (&bands)[ScreenHeight / kBandRows], Row row) {
  int changed = 0;
  for (int band = 0; band < ScreenHeight; band += kBandRows) {
    Band b{ScreenWidth, -1, -1, -1};
    for (int r = band; r < band + kBandRows; ++r) {
      const std::uint8_t* now = screen + r * ScreenWidth;
      std::uint8_t* before = shown + r * ScreenWidth;
      if (std::memcmp(now, before, ScreenWidth) == 0) continue;
      int a = 0, z = ScreenWidth - 1;
      while (now[a] == before[a]) ++a;
      while (now[z] == before[z]) --z;
      std::memcpy(before + a, now + a, z - a + 1);
      row(r, a, z);
      b.first = std::min(b.first, a);
      b.last = std::max(b.last, z);
      if (b.top < 0) b.top = r;
      b.bottom = r;
    }
    if (b.last >= 0) bands[changed++] = b;
  }
  return changed;
}

// Present under the smooth scaling. A window pixel may mix two picture rows, so the changed
// rows all go into the copy shown before any is painted.
void PresentSmooth(strip::Host& host, const std::uint8_t* screen, const palette::Table& colors, bool all) {
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  SetMixed(colors);
  SDL_Rect rects[ScreenHeight / kBandRows + 3];
  int count = 0;
  if (all) {
    std::memcpy(shown, screen, sizeof shown);
    if (host.IsOpen()) {
      host.Draw(true);
      host.DrawPanel(true);
    }
    rects[count++] = PaintSmooth(0, ScreenHeight + belowRows - 1, 0, ScreenWidth - 1, host);
  } else {
    Band bands[ScreenHeight / kBandRows];
    const int changed = TakeChangedBands(screen, bands, [](int, int, int) {});
    for (int i = 0; i < changed; ++i) {
      const Band& b = bands[i];
      rects[count++] = PaintSmooth(b.top, b.bottom, b.first, b.last, host);
    }
    if (host.IsOpen()) {
      const strip::Picture::Rows rows = host.Draw(false);
      if (!rows.Empty())
        rects[count++] = PaintSmooth(ScreenHeight + rows.first, ScreenHeight + rows.last, 0, ScreenWidth - 1, host);
      const strip::Picture::Rows panelRows = host.DrawPanel(false);
      if (!panelRows.Empty()) {
        const int panelTop = ScreenHeight + strip::kHeight;
        rects[count++] = PaintSmooth(panelTop + panelRows.first, panelTop + panelRows.last, 0, ScreenWidth - 1, host);
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (all) {
    SDL_UpdateWindowSurface(window);
  } else if (count > 0) {
    SDL_UpdateWindowSurfaceRects(window, rects, count);
  }
}

}  // namespace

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

void Resized() {
  surface = nullptr;
  repaintAll = true;
}

void Exposed() { repaintAll = true; }

bool Stale() { return repaintAll; }

SDL_Point WindowSize(int w, int h, int pictureHeight) {
  const Scale scale = ScaleFor(std::max(w, ScreenWidth), std::max(h, pictureHeight), pictureHeight, false);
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
  const views::ComposedTable composed = views::ComposedColors(colors);
  Uint32 mapped[views::kComposedColors];
  for (int i = 0; i < views::kComposedColors; ++i)
    mapped[i] = SDL_MapRGB(surface->format, composed[i].red, composed[i].green, composed[i].blue);
  if (smooth) {
    const bool all = repaintAll;
    repaintAll = false;
    if (all) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    return PresentSmooth(host, screen.pixels, colors, all);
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
  Band bands[ScreenHeight / kBandRows];
  const int changed = TakeChangedBands(screen.pixels, bands,
                                       [&](int row, int a, int b) { PaintSpan(row, a, b, screen.pixels, mapped); });
  for (int i = 0; i < changed; ++i) {
    const Band& b = bands[i];
    const SDL_Rect rect{columnStart[b.first], rowStart[b.top], columnStart[b.last + 1] - columnStart[b.first],
                        rowStart[b.bottom + 1] - rowStart[b.top]};
    if (rect.w > 0 && rect.h > 0) rects[count++] = rect;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (host.IsOpen() && PaintStrip(host, false, rects[count])) ++count;
  if (count > 0) SDL_UpdateWindowSurfaceRects(window, rects, count);
}

namespace {

// The picture pixel shown at window position p, by the first window pixel of each picture
// pixel, clamped to picture pixels first..last.
int Under(const int* start, int first, int last, int p) {
  const int i = static_cast<int>(std::upper_bound(start + first, start + last + 1, p) - start) - 1;
  return std::clamp(i, first, last);
}

}  // namespace

std::uint16_t ToColumn(int x) {
  return laidOut ? static_cast<std::uint16_t>(Under(columnStart, 0, ScreenWidth - 1, x)) : 0;
}

std::uint16_t ToRow(int y) { return laidOut ? static_cast<std::uint16_t>(Under(rowStart, 0, ScreenHeight - 1, y)) : 0; }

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
