// The panel drawn straight from the state: its texts, their rows and colours, the bar, and the
// settings it leaves for the entry field.
#include "display/panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/state.h"
#include "platform/backend.h"
#include "platform/platform.h"

namespace {

// state is shared by all the tests, so each case starts here. X and Y hold the last point, shown
// in rows 260 and 270, and are zeroed separately from the defaults.
void DefaultState() {
  SetDefaults();
  state.X = 0;
  state.Y = 0;
}

// The panel's log lines for the current state, on a fresh black screen.
std::vector<std::string> PanelLog() {
  std::vector<std::string> log;
  platform::ResetServices();
  platform::AttachEventLog([&log](const std::string& line) { log.push_back(line); });
  DrawPanel();
  // The callback holds a reference to the local log, so it must be detached before the function
  // returns.
  platform::AttachEventLog(nullptr);
  return log;
}

// The text of the one logged line drawn at (170, row), without its position and colour.
std::string LineAt(const std::vector<std::string>& log, int row) {
  // The blank at the end makes the whole row number match, not just its first digits.
  const std::string prefix = "text 170 " + std::to_string(row) + " ";
  std::string found;
  for (const std::string& line : log) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      EXPECT_TRUE(found.empty()) << "two texts at row " << row;
      // Skips the colour: in "text 170 330 13 +=-_>>>" the search starts after the row, finds the
      // blank behind 13 and keeps what follows.
      found = line.substr(line.find(' ', prefix.size()) + 1);
    }
  }
  // Empty when no text was drawn at the row, which then fails the caller's comparison.
  return found;
}

}  // namespace

TEST(Panel, DefaultsInOrderWithTheirColours) {
  DefaultState();
  const std::vector<std::string> expected = {
      "text 170 190 1 Нач. значение X0 : 0.00000000000",
      "text 170 200 1 Нач. значение Y0 : 0.00000000000",
      "text 170 210 1 Масштаб Sx : 120.0000000000",
      "text 170 220 1 Масштаб Sy : 45.0000000000",
      "text 170 230 1 Значение K : 2.0000000000",
      "text 170 240 1 Epsilon X : 0.0005000000",
      "text 170 250 1 Epsilon Y : 0.0005000000",
      "text 170 260 1 Последнее значение X : 0.0000000000",
      "text 170 270 1 Последнее значение Y : 0.0000000000",
      "text 170 285 14 \"X\", \"Y\" - изменить X0, Y0 ",
      "text 170 295 14 \"S\", \"Z\" - масштабы по X и по Y",
      "text 170 305 14 Esc, BkSpace, Enter, F9( = C ) - ...",
      "text 170 320 13 Границы графика: ",
      "text 170 330 13 +=-_>>> |X| : 2.6666666667",
      "text 170 340 13 +-=_>>> |Y| : 5.3333333333",
  };
  // Compares the complete log, so an extra, missing or reordered text fails. The bounds are half
  // the screen divided by the scale: 320 / 120 and 240 / 45.
  EXPECT_EQ(PanelLog(), expected);
}

TEST(Panel, ShowsTheValuesAsTheyStand) {
  struct Case {
    const char* what;
    void (*set)();
    int row;
    const char* text;
  };
  // Each lambda changes one field after the defaults are set. With Sx = -2 the bound is 320 / -2 =
  // -160, so the |X| line shows the quotient with its sign.
  const Case cases[] = {
      {"negative scale, negative bound", [] { state.Sx = -2; }, 330, "+=-_>>> |X| : -160.0000000000"},
      {"tiny scale, exponent form", [] { state.Sx = 1e-40L; }, 330, "+=-_>>> |X| :  3.20000000000000000E+0042"},
      {"tiny negative", [] { state.X = -1e-33L; }, 260, "Последнее значение X : -0.0000000000"},
      {"negative zero", [] { state.K = -0.0L; }, 230, "Значение K : -0.0000000000"},
      {"eleven decimals", [] { state.Y0 = 1.0L / 3; }, 200, "Нач. значение Y0 : 0.33333333333"},
      {"padded past 18 digits", [] { state.EpsilonY = 2e9L / 3; }, 250, "Epsilon Y : 666666666.6666666670"},
      {"last point, not the start", [] { state.Y = -2.5L; }, 270, "Последнее значение Y : -2.5000000000"},
  };
  for (const Case& c : cases) {
    DefaultState();
    c.set();
    EXPECT_EQ(LineAt(PanelLog(), c.row), c.text) << c.what;
  }
}

TEST(Panel, FillsExactlyThePanelRectAndLeavesGreyAndRedFill) {
  DefaultState();
  std::vector<std::string> log;
  platform::ResetServices();
  platform::AttachEventLog([&log](const std::string& line) { log.push_back(line); });
  DrawPanel();
  const std::uint8_t* pixels = CurrentScreen().pixels;
  // Pixels are stored row by row. Widening to int makes a failure print the colour as a number,
  // not as a character.
  auto at = [&](int x, int y) { return int{pixels[y * ScreenWidth + x]}; };
  // The rows above the first text, at 190, over the full width with both edge columns included.
  for (int y = 160; y <= 189; ++y) {
    for (int x = 160; x <= 480; ++x) ASSERT_EQ(at(x, y), 4) << x << "," << y;  // no text, no outline
  }
  EXPECT_EQ(at(160, 360), 4);
  EXPECT_EQ(at(480, 360), 4);
  // One point just outside each edge of the rectangle from (160, 160) to (480, 360).
  for (const auto& [x, y] : {std::pair{159, 200}, {481, 200}, {300, 159}, {300, 361}})
    EXPECT_EQ(at(x, y), 0) << x << "," << y;

  // The entry field draws with whatever colour the panel left.
  OutTextXY(0, 0, "A");
  Bar(0, 0, 1, 1);
  platform::AttachEventLog(nullptr);
  // Bar writes no log line, so the text drawn before it is still the last one; the pixel below
  // shows the bar's fill colour.
  EXPECT_EQ(log.back(), "text 0 0 7 A");
  EXPECT_EQ(at(0, 0), 4);
}
