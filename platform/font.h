// The 8x8 screen font: one glyph for every code page 866 byte.
//
// kFont8x8[byte][row] is one row of the glyph, row 0 at the top; bit 7 is the leftmost pixel.
// Byte 0x00 is blank; 0x01-0x1F and 0x7F are the PC graphic symbols (see cp866::GlyphUnicode).
// The table is generated at build time from a console font by tools/psf2font.
#pragma once

extern const unsigned char kFont8x8[256][8];
