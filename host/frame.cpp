#include "host/frame.h"

#include <algorithm>
#include <cstring>

namespace frame {
namespace {

// Below this share of the area's width or height filled by the largest whole factor, the frame
// is scaled smoothly to fill the area instead: a 1x frame in a window 1.3 times its size is, a
// 2x frame in one 2.1 times its size stays sharp.
constexpr int kSharpShareEighths = 7;

// The spans of one axis: area pixels 0..size-1 over frame pixels 0..count-1.
void Spans(int size, int count, std::vector<std::uint16_t>& first, std::vector<std::uint16_t>& weight) {
  first.resize(size);
  weight.resize(size);
  for (int x = 0; x < size; ++x) {
    // In units of 1/size of a frame pixel: the span is [x * count, (x + 1) * count).
    const long long from = static_cast<long long>(x) * count, to = from + count;
    const int a = static_cast<int>(from / size);
    const long long edge = static_cast<long long>(a + 1) * size;
    first[x] = static_cast<std::uint16_t>(a);
    weight[x] =
        static_cast<std::uint16_t>(to <= edge ? Layout::kWhole : ((edge - from) * Layout::kWhole + count / 2) / count);
  }
}

// The area pixel whose centre lies on each frame pixel first: area pixel x shows (and picks)
// frame pixel floor((x + 1/2) * count / size), the one that covers most of it.
void CentreStarts(int origin, int size, int count, int* start) {
  start[0] = origin;
  for (int i = 1; i <= count; ++i)
    start[i] = origin + static_cast<int>((2LL * i * size - count + 2LL * count - 1) / (2LL * count));
}

// The frame pixel shown at area position p, by the first area pixel of each frame pixel,
// clamped to frame pixels first..last.
int Under(const int* start, int first, int last, int p) {
  const int i = static_cast<int>(std::upper_bound(start + first, start + last + 1, p) - start) - 1;
  return std::clamp(i, first, last);
}

// The screen's rows that changed since the copy shown, gathered in bands of kBandRows rows:
// the copy is brought up to date row by row, each changed row's span noted; returns the number
// of bands with a change.
int TakeChangedBands(const std::uint8_t* screen, std::uint8_t* shown, Rect* bands, Frame::Span* spans, int& spanCount) {
  int changed = 0;
  spanCount = 0;
  for (int band = 0; band < ScreenHeight; band += Frame::kBandRows) {
    int first = ScreenWidth, last = -1, top = -1, bottom = -1;
    for (int r = band; r < band + Frame::kBandRows; ++r) {
      const std::uint8_t* now = screen + r * ScreenWidth;
      std::uint8_t* before = shown + r * ScreenWidth;
      if (std::memcmp(now, before, ScreenWidth) == 0) continue;
      int a = 0, z = ScreenWidth - 1;
      while (now[a] == before[a]) ++a;
      while (now[z] == before[z]) --z;
      std::memcpy(before + a, now + a, z - a + 1);
      spans[spanCount++] = {r, a, z};
      first = std::min(first, a);
      last = std::max(last, z);
      if (top < 0) top = r;
      bottom = r;
    }
    if (last >= 0) bands[changed++] = {first, top, last - first + 1, bottom - top + 1};
  }
  return changed;
}

}  // namespace

const Frame::Changes& Frame::UpdateScreen(strip::Host* host, bool all) {
  host_ = host && host->IsOpen() ? host : nullptr;
  changes_.count = changes_.spanCount = 0;
  if (!valid_) all = true;
  // The views: the layers changed or came or went, the panel came or went.
  if (host_) {
    if (host_->UpdateLayers()) all = true;
    const int height = kPanelTop + (host_->PanelShown() ? views::kTimeHeight : 0);
    if (height != height_) {
      height_ = height;
      all = true;
    }
    under_ = host_->LayersShown() ? host_->Layers().Under() : nullptr;
    over_ = host_->LayersShown() ? host_->Layers().Over() : nullptr;
  } else {
    under_ = over_ = nullptr;
  }
  const palette::Table shown = palette::Shown();
  if (shown != shownColors_) all = true;
  if (all || !valid_) {
    shownColors_ = shown;
    const views::ComposedTable composed = views::ComposedColors(shown);
    std::copy(composed.begin(), composed.end(), colors_.begin());
    const palette::Table standard = palette::Standard();
    std::copy(standard.begin(), standard.end(), colors_.begin() + kStripColors);
    colors_[kNoColor] = {0, 0, 0};
  }
  valid_ = true;
  const Screen screen = CurrentScreen();
  changes_.all = all;
  if (all) {
    std::memcpy(shown_.data(), screen.pixels, shown_.size());
  } else {
    changes_.count = TakeChangedBands(screen.pixels, shown_.data(), changes_.rects, changes_.spans, changes_.spanCount);
  }
  return changes_;
}

const Frame::Changes& Frame::UpdateBelow(bool all) {
  if (!host_) return changes_;
  if (all) {
    host_->Draw(true);
    host_->DrawPanels(true);
  } else {
    const strip::RowBuffer::Rows rows = host_->Draw(false);
    if (!rows.Empty())
      changes_.rects[changes_.count++] = {0, kStripTop + rows.first, kWidth, rows.last - rows.first + 1};
    const strip::RowBuffer::Rows panelRows = host_->DrawPanels(false);
    if (!panelRows.Empty())
      changes_.rects[changes_.count++] = {0, kPanelTop + panelRows.first, kWidth, panelRows.last - panelRows.first + 1};
  }
  return changes_;
}

void Frame::Forget() {
  valid_ = false;
  if (host_) host_->Forget();
}

void Frame::Row(int r, std::uint8_t* out, int first, int last) const {
  if (r < ScreenHeight) {
    const std::uint8_t* source = shown_.data() + r * ScreenWidth;
    if (under_ || over_) {
      const int at = r * ScreenWidth;
      for (int i = first; i <= last; ++i)
        out[i] = static_cast<std::uint8_t>(
            views::ComposedSource(source[i], under_ ? under_[at + i] : 0, over_ ? over_[at + i] : 0));
    } else {
      for (int i = first; i <= last; ++i) out[i] = source[i] & 15;
    }
  } else if (r < kPanelTop) {
    const std::uint8_t* source = host_ ? host_->Strip().Row(r - kStripTop) : nullptr;
    for (int i = first; i <= last; ++i)
      out[i] = static_cast<std::uint8_t>(kStripColors + (source ? source[i] & 15 : 0));
  } else {
    const std::uint8_t* source = host_ && host_->PanelShown() ? host_->Panel().Row(r - kPanelTop) : nullptr;
    for (int i = first; i <= last; ++i)
      out[i] = static_cast<std::uint8_t>(source && source[i] < views::kColorCount ? views::kComposedView + source[i]
                                                                                  : kNoColor);
  }
}

Scale ScaleFor(int w, int h, int frameHeight, bool filled) {
  const int factor = std::min(w / kWidth, h / frameHeight);
  // The largest size of the frame's proportions that fits: the whole height where the width it
  // takes fits, so that a window opened at such a size (WindowSize) is filled again.
  int fitW = h * kWidth / frameHeight, fitH = h;
  if (fitW > w) {
    fitW = w;
    fitH = w * frameHeight / kWidth;
  }
  // An area to be filled (full screen) is; a window keeps the sharp whole factor when it fills
  // most of it. Below a factor of 1 the frame is scaled by nearest pixels, not smoothly.
  const int vw = kWidth * factor, vh = frameHeight * factor;
  const bool smooth =
      factor >= 1 &&
      (filled ? vh < fitH && vw < fitW : vh * 8 < fitH * kSharpShareEighths && vw * 8 < fitW * kSharpShareEighths);
  if (factor < 1 || smooth) return {smooth, fitW, fitH};
  return {false, vw, vh};
}

Scale WindowSize(int w, int h, int frameHeight) {
  return ScaleFor(std::max(w, kWidth), std::max(h, frameHeight), frameHeight, false);
}

void Layout::Fit(int w, int h, int rows, bool filled) {
  frameHeight = rows;
  const Scale scale = ScaleFor(w, h, frameHeight, filled);
  smooth = scale.smooth;
  width = scale.width;
  height = scale.height;
  left = (w - width) / 2;
  top = (h - height) / 2;
  if (smooth) {
    Spans(width, kWidth, sourceColumn, columnWeight);
    Spans(height, frameHeight, sourceRow, rowWeight);
    CentreStarts(left, width, kWidth, columnStart);
    CentreStarts(top, height, frameHeight, rowStart);
  } else {
    // Area column x shows frame column floor((x - left) * 640 / width); likewise for rows.
    for (int i = 0; i <= kWidth; ++i) columnStart[i] = left + (i * width + kWidth - 1) / kWidth;
    for (int i = 0; i <= frameHeight; ++i) rowStart[i] = top + (i * height + frameHeight - 1) / frameHeight;
  }
}

int Layout::ColumnAt(int x) const { return Under(columnStart, 0, kWidth - 1, x); }

int Layout::RowAt(int y, int first, int last) const { return Under(rowStart, first, last, y); }

}  // namespace frame
