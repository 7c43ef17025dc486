#include "platform/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

bool IsBlank(unsigned char byte) {
  return std::all_of(std::begin(kFont8x8[byte]), std::end(kFont8x8[byte]), [](unsigned char row) { return row == 0; });
}

std::array<unsigned char, 8> Rows(unsigned char byte) {
  std::array<unsigned char, 8> rows;
  std::copy(std::begin(kFont8x8[byte]), std::end(kFont8x8[byte]), rows.begin());
  return rows;
}

int Pixels(unsigned char byte, int firstRow, int lastRow, unsigned char columnMask) {
  int n = 0;
  for (int r = firstRow; r <= lastRow; ++r) {
    n += __builtin_popcount(kFont8x8[byte][r] & columnMask);
  }
  return n;
}

TEST(Font, OnlyTheSpacesAreBlank) {
  for (int b = 0; b < 256; ++b) {
    const bool space = b == 0x00 || b == 0x20 || b == 0xFF;  // NUL, space, no-break space
    EXPECT_EQ(IsBlank(static_cast<unsigned char>(b)), space) << "byte " << b;
  }
}

// The block elements are the same in every font, so they pin down the row order (row 0 at the
// top) and the bit order (bit 7 leftmost).
TEST(Font, BlockElements) {
  using R = std::array<unsigned char, 8>;
  EXPECT_EQ(Rows(0xDB), R({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));  // █
  EXPECT_EQ(Rows(0xDC), R({0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));  // ▄
  EXPECT_EQ(Rows(0xDD), R({0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}));  // ▌
  EXPECT_EQ(Rows(0xDE), R({0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}));  // ▐
  EXPECT_EQ(Rows(0xDF), R({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));  // ▀
}

TEST(Font, LettersSitInTheCell) {
  // Lower case 'x' is drawn on rows 2..6: blank above the x-height and below the baseline.
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(kFont8x8[static_cast<unsigned char>('x')][r] != 0, r >= 2 && r <= 6) << "row " << r;
  }
  // Capitals reach the top row.
  EXPECT_NE(kFont8x8[static_cast<unsigned char>('X')][0], 0);
  EXPECT_NE(kFont8x8[0x80][0], 0);  // А
  EXPECT_NE(Rows('0'), Rows('O'));
  EXPECT_NE(Rows('1'), Rows('l'));
}

TEST(Font, TrianglesPointTheirWay) {
  constexpr unsigned char kLeftHalf = 0xF0, kRightHalf = 0x0F, kAll = 0xFF;
  // ► has its base on the left, ◄ on the right.
  EXPECT_GT(Pixels(0x10, 0, 7, kLeftHalf), Pixels(0x10, 0, 7, kRightHalf));
  EXPECT_GT(Pixels(0x11, 0, 7, kRightHalf), Pixels(0x11, 0, 7, kLeftHalf));
  // ▲ has its base at the bottom, ▼ at the top.
  EXPECT_GT(Pixels(0x1E, 4, 7, kAll), Pixels(0x1E, 0, 3, kAll));
  EXPECT_GT(Pixels(0x1F, 0, 3, kAll), Pixels(0x1F, 4, 7, kAll));
}

}  // namespace
