/*
 * Draws the instrument strip into a buffer of colour indices, scales the changed rows onto an SDL
 * surface, and maps window points back to strip cells. Layout has to come first: until it has
 * stored the column table, Present paints nothing and clicks are ignored. Present compares the
 * fresh buffer with a copy of the one last painted, and Open and Layout both void that copy. Each
 * rendering also refreshes the measured speed, which Click passes on with the press.
 */
#include "platform/sdl/strip_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/observer.h"
#include "platform/pacing.h"
#include "platform/platform.h"
#include "platform/png.h"

namespace stripview {

namespace {

std::uint8_t pixels[strip::kWidth * strip::kHeight];
std::uint8_t shown[strip::kWidth * strip::kHeight];
bool shownValid = false;
// Borrowed from Layout's caller, not copied: its strip::kWidth + 1 entries must stay alive while
// the strip is in use.
const int* columns = nullptr;
int rowStart[strip::kHeight + 1];
strip::Pointer pointer;

// Steps per second over the last half second or more, from the instruments' step count.
double measured = 0;
std::uint64_t lastSteps = 0;
std::uint64_t lastTicks = 0;

void Measure() {
  const std::uint64_t now = SDL_GetTicks64();
  const std::uint64_t steps = strip::Live().TotalSteps();
  // The first call after Open only sets the starting point, and so does a step count that went
  // back, whose unsigned difference would wrap to a huge speed.
  if (lastTicks == 0 || steps < lastSteps) {
    lastTicks = now;
    lastSteps = steps;
  } else if (now - lastTicks >= 500) {
    // For example, 30 steps in 600 ms give 30 * 1000 / 600 = 50 steps per second.
    measured = static_cast<double>(steps - lastSteps) * 1000.0 / static_cast<double>(now - lastTicks);
    lastTicks = now;
    lastSteps = steps;
  }
}

void Render() {
  Measure();
  strip::Speed speed;
  speed.target = pacing::Rate();
  speed.paused = pacing::Paused();
  speed.measured = measured;
  strip::Render(pixels, strip::Live(), pointer, speed);
}

}  // namespace

void Open() {
  AttachObserver(&strip::Live());
  shownValid = false;
  measured = 0;
  lastTicks = 0;
}

void Close() { DetachObserver(&strip::Live()); }

void Layout(const int* columnStart, int top, int bottom) {
  columns = columnStart;
  const int height = bottom - top;
  // Rounded up, so the rows meet without gaps and the last ends exactly at bottom: 3 rows over 7
  // window rows would start at 0, 3 and 5 and end at 7.
  for (int i = 0; i <= strip::kHeight; ++i) rowStart[i] = top + (i * height + strip::kHeight - 1) / strip::kHeight;
  shownValid = false;
}

bool Contains(int y) { return columns && y >= rowStart[0] && y < rowStart[strip::kHeight]; }

void PointerOnScreen(int column, int row) { pointer = {true, column, row}; }
void PointerOff() { pointer.over = false; }

void Click(int x, int y) {
  if (!columns || !Contains(y)) return;
  // The entry before the first start beyond x is the column under it. A point left of the strip
  // gives -1 and one right of it kWidth, both turned away below.
  const int* found = std::upper_bound(columns, columns + strip::kWidth + 1, x);
  const int column = static_cast<int>(found - columns) - 1;
  const int row = static_cast<int>(std::upper_bound(rowStart, rowStart + strip::kHeight + 1, y) - rowStart) - 1;
  if (column < 0 || column >= strip::kWidth) return;
  strip::Press(strip::HitTest(column, row), measured);
}

bool Present(SDL_Surface* surface, bool all, SDL_Rect& changed) {
  if (!columns) return false;
  Render();
  if (!shownValid) all = true;
  int first = strip::kHeight, last = -1;
  for (int row = 0; row < strip::kHeight; ++row) {
    if (all || std::memcmp(pixels + row * strip::kWidth, shown + row * strip::kWidth, strip::kWidth) != 0) {
      first = std::min(first, row);
      last = row;
    }
  }
  if (last < 0) return false;
  // shown is left as it was, so the next call finds the same differences again.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  Uint32 mapped[16];
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = StandardColor(i);
    mapped[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                           static_cast<Uint8>(rgb));
  }
  const int bpp = surface->format->BytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  for (int row = first; row <= last; ++row) {
    const std::uint8_t* source = pixels + row * strip::kWidth;
    for (int y = rowStart[row]; y < rowStart[row + 1]; ++y) {
      if (y < 0 || y >= surface->h) continue;
      std::uint8_t* line = base + static_cast<std::ptrdiff_t>(y) * surface->pitch;
      for (int i = 0; i < strip::kWidth; ++i) {
        const Uint32 color = mapped[source[i] & 15];
        for (int x = columns[i]; x < columns[i + 1]; ++x) {
          if (x >= 0 && x < surface->w) std::memcpy(line + x * bpp, &color, bpp);
        }
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  std::memcpy(shown, pixels, sizeof shown);
  shownValid = true;
  changed = {columns[0], rowStart[first], columns[strip::kWidth] - columns[0], rowStart[last + 1] - rowStart[first]};
  changed.y = std::max(changed.y, 0);
  changed.h = std::min(changed.h, surface->h - changed.y);
  changed.w = std::min(changed.w, surface->w - changed.x);
  return changed.w > 0 && changed.h > 0;
}

bool WritePicturePng(std::FILE* file) {
  // Fills pixels but not shown, so the next Present still finds the rows the window lacks.
  Render();
  const int height = ScreenHeight + strip::kHeight;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(ScreenWidth) * height * 3);
  const Screen screen = CurrentScreen();
  for (int i = 0; i < ScreenWidth * height; ++i) {
    // One running index covers the screen's pixels and then the strip's, which needs both to be
    // equally wide.
    const std::uint32_t color = i < ScreenWidth * ScreenHeight ? ShownColor(screen.pixels[i])
                                                               : StandardColor(pixels[i - ScreenWidth * ScreenHeight]);
    rgb[3 * i] = static_cast<unsigned char>(color >> 16);
    rgb[3 * i + 1] = static_cast<unsigned char>(color >> 8);
    rgb[3 * i + 2] = static_cast<unsigned char>(color);
  }
  return WriteRgbPng(file, rgb.data(), ScreenWidth, height);
}

}  // namespace stripview
