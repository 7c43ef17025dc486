// The 8x8 screen font: one glyph for every code page 866 byte.
//
// kFont8x8[byte][row] is one row of the glyph, row 0 at the top; bit 7 is the leftmost pixel.
// Byte 0x00 is blank; 0x01-0x1F and 0x7F are the PC graphic symbols (see cp866::GlyphUnicode).
// The table is generated at build time from a console font by tools/psf2font.
#pragma once

#include <cstddef>
#include <string_view>

extern const unsigned char kFont8x8[256][8];

// Every pixel of the glyphs of text, side by side, glyph by glyph and row by row:
// put(dx, dy, lit), with dx from the text's left edge and dy from its top.
template <class Put>
inline void ForEachGlyphPixel(std::string_view text, Put put) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char* glyph = kFont8x8[static_cast<unsigned char>(text[i])];
    const long long left = 8LL * static_cast<long long>(i);
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) put(left + col, row, (glyph[row] & (0x80 >> col)) != 0);
    }
  }
}
