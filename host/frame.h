// The picture a backend shows, as one frame: the program's screen (composed with the views'
// layers while any is shown), the instrument strip below it and the time panel below that while
// it is shown. Its pixels are indices into one table of colours; each update says which
// rectangles changed since the last. And the rule that scales the frame into any window or
// viewport: the largest whole factor (nearest pixels, sharp) when it fills most of the area;
// otherwise, and always in an area to be filled (full screen), the fraction that fills it,
// smoothly, so that every one-pixel line stays visible.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/strip_host.h"
#include "platform/palette.h"
#include "platform/platform.h"
#include "views/plane.h"
#include "views/time_series.h"

namespace frame {

constexpr int kWidth = ScreenWidth;
// The rows below the screen: the strip, and the time panel while it is shown.
constexpr int kStripTop = ScreenHeight;
constexpr int kPanelTop = ScreenHeight + strip::kHeight;
constexpr int kMostHeight = kPanelTop + views::kTimeHeight;

// The frame's colours: the screen's as shown and the view colours after them
// (views::ComposedSource's indices, the panel's too), then the strip's 16, then black for what
// has no colour.
constexpr int kStripColors = views::kComposedColors;
constexpr int kNoColor = kStripColors + 16;
constexpr int kColorCount = kNoColor + 1;
using ColorTable = std::array<palette::Rgb, kColorCount>;

// A rectangle of frame pixels (or of an area's).
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

class Frame {
 public:
  // Screen rows gathered into one changed rectangle.
  static constexpr int kBandRows = 16;
  static constexpr int kMostRects = ScreenHeight / kBandRows + 2;

  // A screen row's changed columns.
  struct Span {
    int row, first, last;
  };
  // What changed since the last update: everything (all), or these rectangles; the screen's
  // among them (those above kStripTop) hold exactly these spans changed.
  struct Changes {
    bool all = true;
    int count = 0;
    Rect rects[kMostRects];
    int spanCount = 0;
    Span spans[ScreenHeight];
  };

  // Brings the frame up to date with the screen and the host (null, or not open: no strip and
  // no views) and returns what changed; everything when all is set, and when the frame's
  // height, its colours or the layers changed.
  const Changes& Update(strip::Host* host, bool all) {
    UpdateScreen(host, all);
    return UpdateBelow(changes_.all);
  }
  // The screen with its layers alone, for a backend that shows the strip at its own times (it
  // takes the strip's rows from the host, and their colours from Row).
  const Changes& UpdateScreen(strip::Host* host, bool all);
  // The host's rows could not be shown: the next update returns everything.
  void Forget();

  int Height() const { return height_; }
  const ColorTable& Colors() const { return colors_; }
  // The screen's colours as last updated.
  const palette::Table& ShownColors() const { return shownColors_; }
  // Frame row r as colour indices: out[first..last] for its columns first..last.
  void Row(int r, std::uint8_t* out, int first = 0, int last = kWidth - 1) const;

 private:
  // The strip's and the panel's changed rows, added to the screen's.
  const Changes& UpdateBelow(bool all);

  strip::Host* host_ = nullptr;
  std::vector<std::uint8_t> shown_ =
      std::vector<std::uint8_t>(ScreenWidth * ScreenHeight);  // the screen as last updated
  palette::Table shownColors_{};
  bool valid_ = false;
  int height_ = kPanelTop;
  const std::uint8_t* under_ = nullptr;  // the layers while any is shown
  const std::uint8_t* over_ = nullptr;
  ColorTable colors_{};
  Changes changes_;
};

// How a frame of kWidth x frameHeight is scaled in an area of w x h: whether smoothly, and its
// size there. Below a factor of 1 it is scaled by nearest pixels.
struct Scale {
  bool smooth;
  int width, height;
};
Scale ScaleFor(int w, int h, int frameHeight, bool filled);
// The size to open a window at in a free area of w x h for a frame of kWidth x frameHeight:
// the frame's size there, and at least its own.
Scale WindowSize(int w, int h, int frameHeight);

// The frame laid out in an area: where it lies, the first area column and row of each frame
// column and row (columnStart[kWidth] and rowStart[height] end the last), and under the smooth
// scaling the frame pixels each area pixel mixes.
struct Layout {
  bool smooth = false;
  int left = 0, top = 0, width = 0, height = 0;  // where the frame lies in the area
  int frameHeight = 0;
  int columnStart[kWidth + 1] = {};
  int rowStart[kMostHeight + 1] = {};
  // The smooth scaling: area pixel x averages the frame columns its span
  // [(x - left) * 640 / width, (x - left + 1) * 640 / width) covers, weighted by the part
  // covered; above a scale of 1 a span covers one column or parts of two. The same for rows.
  // This is the frame enlarged by a whole factor and then reduced to fit with a box filter,
  // with the shares exact instead of counted in enlarged pixels and no enlarged copy: area
  // pixels inside a frame pixel stay its colour, only those on its edges mix two, so every
  // frame pixel keeps at least half of some area row and of some area column.
  std::vector<std::uint16_t> sourceColumn, sourceRow;  // the first frame column or row of each area pixel
  std::vector<std::uint16_t> columnWeight, rowWeight;  // its share, out of kWhole; the next one has the rest
  static constexpr unsigned kWhole = 1024;

  // Lays out a frame of kWidth x rows in an area of w x h (ScaleFor).
  void Fit(int w, int h, int rows, bool filled);
  // The area rectangle that shows frame rectangle r (sharp scaling).
  Rect Shown(const Rect& r) const {
    return {columnStart[r.x], rowStart[r.y], columnStart[r.x + r.width] - columnStart[r.x],
            rowStart[r.y + r.height] - rowStart[r.y]};
  }
  // The frame pixel shown at area position (x, y), clamped to frame columns 0..kWidth-1 and
  // rows first..last.
  int ColumnAt(int x) const;
  int RowAt(int y, int first, int last) const;

  // Every area pixel that shows part of frame rectangle r, smoothly scaled: put(x, y, rgb) for
  // each, with x and y in the area. Returns the area rectangle.
  template <class Put>
  Rect Smooth(const Frame& frame, const Rect& r, Put put) const;
};

template <class Put>
Rect Layout::Smooth(const Frame& frame, const Rect& r, Put put) const {
  const ColorTable& colors = frame.Colors();
  // The two frame rows under the current area row, fetched once for all area rows they lie
  // under (the area has at least as many rows as the frame, so each next area row starts on
  // the same frame row or on the next).
  std::uint8_t buffers[2][kWidth];
  std::uint8_t *a = buffers[0], *b = buffers[1];
  int heldA = -1, heldB = -1;
  // The area pixels touching the rows and columns: from floor(first * size / count) to
  // ceil((last + 1) * size / count), exclusive.
  const int x0 = r.x * width / kWidth, x1 = ((r.x + r.width) * width + kWidth - 1) / kWidth;
  const int y0 = r.y * height / frameHeight, y1 = ((r.y + r.height) * height + frameHeight - 1) / frameHeight;
  for (int y = y0; y < y1; ++y) {
    const int ra = sourceRow[y], rb = std::min(ra + 1, frameHeight - 1);
    if (ra != heldA) {
      if (ra == heldB) {
        std::swap(a, b);
        std::swap(heldA, heldB);
      } else {
        frame.Row(ra, a);
        heldA = ra;
      }
    }
    if (rb != heldB) {
      frame.Row(rb, b);
      heldB = rb;
    }
    const unsigned wa = rowWeight[y], wb = kWhole - wa;
    for (int x = x0; x < x1; ++x) {
      const int c = sourceColumn[x], d = std::min(c + 1, kWidth - 1);
      const unsigned wc = columnWeight[x], wd = kWhole - wc;
      // The colours of the up to four frame pixels under the area pixel, by their shares.
      const palette::Rgb& ac = colors[a[c]];
      const palette::Rgb& ad = colors[a[d]];
      const palette::Rgb& bc = colors[b[c]];
      const palette::Rgb& bd = colors[b[d]];
      const unsigned w1 = wa * wc, w2 = wa * wd, w3 = wb * wc, w4 = wb * wd;
      constexpr unsigned kHalf = kWhole * kWhole / 2;
      const auto mix = [&](std::uint8_t palette::Rgb::*channel) {
        return static_cast<std::uint8_t>(
            (ac.*channel * w1 + ad.*channel * w2 + bc.*channel * w3 + bd.*channel * w4 + kHalf) / (kWhole * kWhole));
      };
      put(left + x, top + y,
          palette::Rgb{mix(&palette::Rgb::red), mix(&palette::Rgb::green), mix(&palette::Rgb::blue)});
    }
  }
  return {left + x0, top + y0, x1 - x0, y1 - y0};
}

}  // namespace frame
