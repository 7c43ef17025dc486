// The drawing services and the plot frame, on the screen of palette indices.
#include <gtest/gtest.h>

#include <vector>

#include "display/axes.h"
#include "platform/backend.h"
#include "platform/font.h"
#include "platform/platform.h"

namespace {

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetServices();
    std::int16_t driver = 0, mode = 0;
    InitGraph(driver, mode, "");
    ASSERT_EQ(GraphResult(), grOk);
  }
  static int At(int x, int y) { return GetPixel(x, y); }
};

// What a text cell must show: glyph pixels in the colour, the rest as before.
void ExpectGlyph(int left, int top, unsigned char code, int color, int under) {
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const bool set = kFont8x8[code][row] & (0x80 >> col);
      ASSERT_EQ(GetPixel(left + col, top + row), set ? color : under)
          << "glyph " << int(code) << " at " << col << "," << row;
    }
  }
}

}  // namespace

TEST_F(Graphics, AxesFrameIsExactlyTheAxesTicksArrowheadsAndLabels) {
  // Leave a trace of an earlier plot and a panel, which the frame must wipe out.
  SetFillStyle(1, 4);
  Bar(160, 160, 480, 360);
  PutPixel(10, 10, 12);
  SetBkColor(2);
  DrawAxes();
  EXPECT_EQ(CurrentScreen().background, 0);

  auto inBox = [](int x, int y, int l, int t, int r, int b) { return x >= l && x <= r && y >= t && y <= b; };
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const bool tickX = y >= 239 && y <= 241 && x % 20 == 0 && x > 0;
      const bool tickY = x >= 319 && x <= 321 && y % 20 == 0 && y > 0;
      const bool label =
          inBox(x, y, 324, 230, 331, 237) || inBox(x, y, 632, 230, 639, 237) || inBox(x, y, 324, 3, 331, 10);
      const bool arrow = inBox(x, y, 630, 238, 639, 242) || inBox(x, y, 318, 0, 322, 10);
      const int pixel = At(x, y);
      if (tickX || tickY) {
        ASSERT_EQ(pixel, 7) << x << "," << y;
      } else if (y == 240 || x == 320) {
        ASSERT_EQ(pixel, 8) << x << "," << y;
      } else if (label) {
        ASSERT_TRUE(pixel == 0 || pixel == 6) << x << "," << y;
      } else if (arrow) {
        ASSERT_TRUE(pixel == 0 || pixel == 8) << x << "," << y;
      } else {
        ASSERT_EQ(pixel, 0) << x << "," << y;
      }
    }
  }
  // The light-grey cross at the centre.
  for (const auto& [x, y] : {std::pair{320, 239}, {320, 240}, {320, 241}, {319, 240}, {321, 240}})
    EXPECT_EQ(At(x, y), 7);
  // Arrowhead outlines: the bases, the tips, the clipped tip at the right edge.
  for (int y = 238; y <= 242; ++y) EXPECT_EQ(At(630, y), 8);
  for (int x = 318; x <= 322; ++x) EXPECT_EQ(At(x, 10), 8);
  EXPECT_EQ(At(639, 240), 8);
  EXPECT_EQ(At(320, 0), 8);
  EXPECT_EQ(At(635, 239), 8);  // the slanted edges are drawn, not only the base
  ExpectGlyph(324, 230, '0', 6, 0);
  ExpectGlyph(632, 230, 'x', 6, 0);
  ExpectGlyph(324, 3, 'y', 6, 0);
}

TEST_F(Graphics, LinesIncludeBothEndsAndClipAtTheEdges) {
  SetColor(5);
  Line(600, 100, 700, 100);
  EXPECT_EQ(At(600, 100), 5);
  EXPECT_EQ(At(639, 100), 5);
  Line(-5, -5, -1, -1);  // wholly off the screen: nothing, no fault
  EXPECT_EQ(At(0, 0), 0);
  MoveTo(10, 20);
  LineTo(10, 20);
  EXPECT_EQ(At(10, 20), 5);  // a line of one point
  LineTo(13, 20);
  EXPECT_EQ(At(13, 20), 5);  // from the current position
}

TEST_F(Graphics, TextKeepsTheCellBackgroundAndTakesTheCurrentColour) {
  SetFillStyle(1, 4);
  Bar(100, 100, 200, 120);
  SetColor(14);
  OutTextXY(104, 104, std::string("\x8D") + "a");  // Cyrillic capital En, then Latin a
  ExpectGlyph(104, 104, 0x8D, 14, 4);
  ExpectGlyph(112, 104, 'a', 14, 4);
  OutTextXY(636, 0, "WW");  // runs off the right edge without a fault
}

TEST_F(Graphics, BarIsFilledWithoutOutlineAndClipped) {
  SetColor(1);
  SetFillStyle(1, 4);
  Bar(630, 470, 700, 500);
  EXPECT_EQ(At(630, 470), 4);
  EXPECT_EQ(At(639, 479), 4);
  EXPECT_EQ(At(629, 470), 0);
}

TEST_F(Graphics, ImagesOfThePanelRectangleRestorePixelForPixel) {
  EXPECT_EQ(ImageSize(160, 160, 480, 360), 32970u);
  for (int y = 150; y < 370; ++y) {
    for (int x = 150; x < 490; ++x) PutPixel(x, y, (x * 7 + y * 3) % 16);
  }
  std::vector<unsigned char> image(ImageSize(160, 160, 480, 360));
  GetImage(160, 160, 480, 360, image.data());
  const std::vector<std::uint8_t> before(CurrentScreen().pixels, CurrentScreen().pixels + ScreenWidth * ScreenHeight);
  SetFillStyle(1, 4);
  Bar(160, 160, 480, 360);
  PutImage(160, 160, image.data(), 0);
  const std::vector<std::uint8_t> after(CurrentScreen().pixels, CurrentScreen().pixels + ScreenWidth * ScreenHeight);
  EXPECT_EQ(before, after);
}

TEST_F(Graphics, BackgroundRecoloursIndexZeroOnly) {
  PutPixel(1, 1, 12);
  SetBkColor(2);
  EXPECT_EQ(ShownColor(0), 0x00AA00u);
  EXPECT_EQ(ShownColor(12), 0xFF5555u);
  EXPECT_EQ(At(0, 0), 0);  // the screen keeps indices
  SetBkColor(0);
  EXPECT_EQ(ShownColor(0), 0x000000u);
}

TEST(GraphicsResult, ReadingResetsIt) {
  platform::ResetServices();
  ImageSize(0, 0, 639, 479);  // far beyond what a 16-bit size can hold
  EXPECT_EQ(GraphResult(), grError);
  EXPECT_EQ(GraphResult(), grOk);
}

TEST(GraphicsResult, MessagesFollowTheTable) {
  const std::pair<int, const char*> rows[] = {
      {0, "No error"},
      {-1, "(BGI) graphics not installed"},
      {-2, "Graphics hardware not detected"},
      {-3, "Device driver file not found (EGAVGA.BGI)"},
      {-4, "Invalid device driver file (EGAVGA.BGI)"},
      {-5, "Not enough memory to load driver"},
      {-6, "Out of memory in scan fill"},
      {-7, "Out of memory in flood fill"},
      {-9, "Not enough memory to load font"},
      {-10, "Invalid graphics mode for selected driver"},
      {-11, "Graphics error"},
      {-12, "Graphics I/O error"},
      {-14, "Invalid font number"},
      {-15, "Graphics error (-15)"},
      {-17, "Graphics error (-17)"},
      {-18, "Invalid version"},
      {-19, "Graphics error (-19)"},
      {5, "Graphics error (5)"},
  };
  for (const auto& [code, text] : rows) EXPECT_EQ(GraphErrorMsg(code), text) << code;
}
