// Small drawing helpers of the views, over a buffer of view colours.
#pragma once

#include <cstdint>
#include <string_view>

namespace views {

struct Canvas {
  std::uint8_t* pixels;
  int width, height;
  int stride = 0;  // pixels from one row to the next; 0: width (a part of a wider buffer sets it)

  void Put(long long x, long long y, std::uint8_t color) const {
    if (x >= 0 && x < width && y >= 0 && y < height) pixels[y * (stride ? stride : width) + x] = color;
  }
  // Every pixel of the canvas in one colour.
  void Fill(std::uint8_t color) const {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels[y * (stride ? stride : width) + x] = color;
  }
  // The line between two pixels, both ends included; a line reaching far off the buffer is
  // cut to it first, so its length costs nothing.
  void Line(long long x1, long long y1, long long x2, long long y2, std::uint8_t color) const;
  // Text in the 8x8 screen font, its top left at (x, y); only the glyphs' pixels are drawn.
  void Text(int x, int y, std::string_view text, std::uint8_t color) const;
};

}  // namespace views
