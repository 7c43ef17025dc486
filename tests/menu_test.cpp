// Scripted menu sessions: what the panel shows, the background, the plot put back or cleared,
// the keys that open an entry, the scale guard, the dropped keys and the exit.
#include "interaction/menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/axes.h"
#include "harness.h"
#include "model/state.h"
#include "platform/backend.h"
#include "platform/platform.h"

namespace {

int Count(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

// Panels drawn: each draws its first value line once.
int Panels(const RunResult& run) { return Count(run.log, "text 170 190 1 "); }

// The text of the last line drawn at (170, row).
std::string LastAt(const RunResult& run, int row) {
  const auto lines = run.Events("text 170 " + std::to_string(row) + " ");
  if (lines.empty()) return "";
  const std::string& line = lines.back();
  return line.substr(line.find(' ', 10 + std::to_string(row).size()) + 1);
}

std::vector<std::string> ExitTail(const RunResult& run) {
  if (run.log.size() < 5) return run.log;
  return {run.log.end() - 5, run.log.end()};
}
const std::vector<std::string> kQuitSequence = {"graphics-off", "tone 160", "delay 100", "notone", "exit 0"};

// The screen DrawAxes leaves, plus the points plotted since the last restart at the current
// scales.
std::vector<std::uint8_t> FreshAxesThenLastTrajectory(const RunResult& run) {
  platform::ResetServices();
  DrawAxes();
  const Screen screen = CurrentScreen();
  std::vector<std::uint8_t> pixels(screen.pixels, screen.pixels + ScreenWidth * ScreenHeight);
  std::size_t last = 0;
  for (std::size_t i = 0; i < run.trace.size(); ++i) {
    if (run.trace[i].restart) last = i;
  }
  for (std::size_t i = last + 1; i < run.trace.size(); ++i) {
    const long column = 320 + NearestInt64(state.Sx * run.trace[i].x);
    const long row = 240 - NearestInt64(state.Sy * run.trace[i].y);
    if (column >= 0 && column < 640 && row >= 0 && row < 480) pixels[row * 640 + column] = 12;
  }
  return pixels;
}

}  // namespace

TEST(Menu, EditedScaleIsShownAndTheTrajectoryRestartsAtIt) {
  const RunResult run = RunVdp("run 1000\ntype s\ntype s\ntype 60\nkey Enter\nkey Esc\nrun 1000\n");
  ASSERT_TRUE(run.scriptEnded);
  EXPECT_EQ(state.Sx, 60);
  EXPECT_EQ(LastAt(run, 210), "Масштаб Sx : 60.0000000000");
  EXPECT_EQ(LastAt(run, 330), "+=-_>>> |X| : 5.3333333333");
  EXPECT_EQ(Panels(run), 1 + 4 + 1);  // opening, the entry's four, after the entry

  // Green exactly while the panel is up, black again before the plot goes on.
  EXPECT_EQ(run.Events("background "), (std::vector<std::string>{"background 0", "background 2", "background 0"}));
  std::size_t green = 0, black = 0, lastText = 0;
  for (std::size_t i = 0; i < run.log.size(); ++i) {
    if (run.log[i] == "background 2") green = i;
    if (run.log[i] == "background 0") black = i;
    if (run.log[i].rfind("text 170 ", 0) == 0) lastText = i;
  }
  EXPECT_LT(green, lastText);
  EXPECT_LT(lastText, black);
  EXPECT_EQ(run.background, 0);

  // The new trajectory starts again at (X0, Y0) and lands at the new horizontal scale.
  std::size_t restart = 0;
  for (std::size_t i = 0; i < run.trace.size(); ++i) {
    if (run.trace[i].restart) restart = i;
  }
  ASSERT_GT(restart, 0u);
  EXPECT_EQ(run.trace[restart].x, 0);
  EXPECT_EQ(run.trace[restart].y, 0);
  int far = 0;
  for (std::size_t i = restart + 1; i < run.trace.size(); ++i) {
    const long column = 320 + NearestInt64(60 * run.trace[i].x);
    const long row = 240 - NearestInt64(45 * run.trace[i].y);
    ASSERT_EQ(run.Pixel(column, row), 12) << "step " << i;
    far += fabs(run.trace[i].x) > 0.5L;
  }
  EXPECT_GT(far, 0);  // the restarted trajectory got far enough for the scale to show
}

TEST(Menu, ClosingPutsBackThePlotUnderThePanel) {
  // Both runs plot the same points up to the menu; the second then holds the menu open with
  // an edit and closes it. Its restart plots only at the centre, already light red.
  const std::string before = "run 2999\n";
  const RunResult plain = RunVdp(before);
  int plotted = 0;
  for (int y = 160; y <= 360; ++y) {
    for (int x = 160; x <= 480; ++x) plotted += plain.Pixel(x, y) == 12;
  }
  ASSERT_GT(plotted, 50);

  for (const char* close : {"Esc", "Enter"}) {
    const RunResult run = RunVdp(std::string("run 3000\ntype q\ntype w\ntype 0.001\nkey Enter\nkey ") + close + "\n");
    ASSERT_GE(Panels(run), 3) << close;
    int differing = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) differing += run.Pixel(x, y) != plain.Pixel(x, y);
    }
    EXPECT_EQ(differing, 0) << close;
    EXPECT_EQ(run.background, 0) << close;
  }
}

TEST(Menu, ClearKeysLeaveOnlyFreshAxes) {
  struct Row {
    const char* what;
    const char* keys;
    int panels;
  };
  const Row rows[] = {
      {"C", "type qC", 1},
      {"c", "type qc", 1},
      {"F9 in the menu: its 0 redraws, its 67 clears", "type q\nkey F9", 2},
      {"F9 in the plot: the menu's first key is 67", "key F9", 1},
  };
  for (const Row& row : rows) {
    const RunResult run = RunVdp(std::string("run 3000\n") + row.keys + "\nrun 5\n");
    ASSERT_TRUE(run.scriptEnded) << row.what;
    EXPECT_EQ(Panels(run), row.panels) << row.what;
    // Opening green, DrawAxes black, closing black.
    EXPECT_EQ(run.Events("background "),
              (std::vector<std::string>{"background 0", "background 2", "background 0", "background 0"}))
        << row.what;
    EXPECT_TRUE(run.pixels == FreshAxesThenLastTrajectory(run)) << row.what;
  }
}

// The plot multiplies by scales that are doubles as doubles and by the others as Reals: both
// must put every point where N(Sx·x), N(Sy·y) in Reals puts it.
TEST(Menu, PointsLandAtTheRealProductsOfAnyScale) {
  struct Row {
    const char* what;
    const char* keys;
  };
  const Row rows[] = {
      {"Sx 60, a double", "type s\ntype s\ntype 60\nkey Enter\nkey Esc"},
      {"Sx 0.3, not a double", "type s\ntype s\ntype 0.3\nkey Enter\nkey Esc"},
      {"Sy 33.3, not a double", "type s\ntype z\ntype 33.3\nkey Enter\nkey Esc"},
  };
  for (const Row& row : rows) {
    const RunResult run = RunVdp(std::string("run 10\n") + row.keys + "\nrun 3000\n");
    ASSERT_TRUE(run.scriptEnded) << row.what;
    EXPECT_TRUE(run.pixels == FreshAxesThenLastTrajectory(run)) << row.what;
  }
}

TEST(Menu, ParameterKeysOpenTheEntryForTheirField) {
  struct Row {
    const char* keys;
    const char* prompt;
    Real ProgramState::*field;
  };
  const char* const kK = "Введите новое значение k :";
  const char* const kX = "Введите новое значение X :";
  const char* const kY = "Введите новое значение Y :";
  const char* const kSx = "Введите новый масштаб X :";
  const char* const kSy = "Введите новый масштаб Y :";
  const char* const kEx = "Введите Epsilon X :";
  const char* const kEy = "Введите Epsilon Y :";
  // Each key is pressed twice: the first only opens the menu.
  const Row rows[] = {
      {"key 75 75", kK, &ProgramState::K},
      {"key 107 107", kK, &ProgramState::K},
      {"key 139 139", kK, &ProgramState::K},
      {"key 171 171", kK, &ProgramState::K},
      {"key 88 88", kX, &ProgramState::X0},
      {"key 120 120", kX, &ProgramState::X0},
      {"key 151 151", kX, &ProgramState::X0},
      {"key 231 231", kX, &ProgramState::X0},
      {"key 89 89", kY, &ProgramState::Y0},
      {"key 121 121", kY, &ProgramState::Y0},
      {"key 141 141", kY, &ProgramState::Y0},
      {"key 173 173", kY, &ProgramState::Y0},
      {"key 83 83", kSx, &ProgramState::Sx},
      {"key 115 115", kSx, &ProgramState::Sx},
      {"key 155 155", kSx, &ProgramState::Sx},
      {"key 235 235", kSx, &ProgramState::Sx},
      {"key 90 90", kSy, &ProgramState::Sy},
      {"key 122 122", kSy, &ProgramState::Sy},
      {"key 159 159", kSy, &ProgramState::Sy},
      {"key 239 239", kSy, &ProgramState::Sy},
      {"key 69 69", kEx, &ProgramState::EpsilonX},
      {"key 101 101", kEx, &ProgramState::EpsilonX},
      {"key 147 147", kEx, &ProgramState::EpsilonX},
      {"key 227 227", kEx, &ProgramState::EpsilonX},
      {"key 87 87", kEy, &ProgramState::EpsilonY},
      {"key 119 119", kEy, &ProgramState::EpsilonY},
      {"key 150 150", kEy, &ProgramState::EpsilonY},
      {"key 230 230", kEy, &ProgramState::EpsilonY},
      // An extended key's 0 is an ordinary key; its scan code acts as that character.
      {"type q\nkey Left", kK, &ProgramState::K},
      {"type q\nkey Del", kSx, &ProgramState::Sx},
  };
  for (const Row& row : rows) {
    const RunResult run = RunVdp(std::string("run 1\n") + row.keys + "\ntype 7\nkey Enter\n");
    EXPECT_EQ(Count(run.log, std::string("text 170 170 7 ") + row.prompt), 2) << row.keys;  // alone, then with 7
    EXPECT_EQ(Count(run.log, "text 170 170 7 " + std::string(row.prompt) + "7"), 1) << row.keys;
    EXPECT_EQ(state.*row.field, 7) << row.keys;
  }
}

TEST(Menu, OtherKeysOnlyRedrawThePanel) {
  struct Row {
    const char* keys;
    int panels;
  };
  const Row rows[] = {
      {"key 145", 2},  // Cyrillic С, not a clear
      {"key 225", 2},  // Cyrillic с
      {"key Up", 3},   // 0 and 72, each an ordinary key
      {"key Backspace", 2}, {"type Q1", 3},
  };
  for (const Row& row : rows) {
    const RunResult run = RunVdp(std::string("run 1000\ntype q\n") + row.keys + "\nkey Esc\nrun 1\n");
    ASSERT_TRUE(run.scriptEnded) << row.keys;
    EXPECT_EQ(Panels(run), row.panels) << row.keys;
    EXPECT_EQ(Count(run.log, "text 170 170 "), 0) << row.keys;
    EXPECT_EQ(run.Events("background "), (std::vector<std::string>{"background 0", "background 2", "background 0"}))
        << row.keys;
  }
}

TEST(Menu, ScaleGuardReplacesOnlyZeroScales) {
  struct Row {
    const char* keys;
    Real ProgramState::*field;
    Real expected;
    int row;
    const char* text;
  };
  const Row rows[] = {
      {"type s", &ProgramState::Sx, 1, 330, "+=-_>>> |X| : 320.0000000000"},
      {"type s-0", &ProgramState::Sx, 1, 210, "Масштаб Sx : 1.0000000000"},
      {"type s-2", &ProgramState::Sx, -2, 330, "+=-_>>> |X| : -160.0000000000"},
      {"type z", &ProgramState::Sy, 1, 340, "+-=_>>> |Y| : 240.0000000000"},
      {"type k", &ProgramState::K, 0, 230, "Значение K : 0.0000000000"},
      {"type e", &ProgramState::EpsilonX, 0, 240, "Epsilon X : 0.0000000000"},
      {"type w-0", &ProgramState::EpsilonY, -0.0L, 250, "Epsilon Y : -0.0000000000"},
      {"type w-.5", &ProgramState::EpsilonY, -0.5L, 250, "Epsilon Y : -0.5000000000"},
  };
  for (const Row& row : rows) {
    const RunResult run = RunVdp(std::string("run 1\ntype q\n") + row.keys + "\nkey Enter\n");
    EXPECT_EQ(BitsOf(state.*row.field), BitsOf(row.expected)) << row.keys;
    EXPECT_EQ(LastAt(run, row.row), row.text) << row.keys;
    // No panel ever shows a zero scale.
    for (const std::string& line : run.log) {
      EXPECT_EQ(line.find("|X| :  "), std::string::npos) << row.keys << ": " << line;
      EXPECT_EQ(line.find("Sx : 0."), std::string::npos) << row.keys << ": " << line;
      EXPECT_EQ(line.find("Sx : -0."), std::string::npos) << row.keys << ": " << line;
    }
  }
}

TEST(Menu, DropsOneWaitingKeyAtClosing) {
  // The menu drops one key, the main loop one more, and the next pass reads the third.
  const RunResult quits = RunVdp("run 10\ntype q\nkey Esc\ntype 12\nkey Esc\nrun 10\n");
  EXPECT_EQ(Count(quits.log, "background 2"), 1);
  EXPECT_EQ(ExitTail(quits), kQuitSequence);

  const RunResult reopens = RunVdp("run 10\ntype q\nkey Esc\ntype 123\nkey Esc\nrun 10\n");
  EXPECT_TRUE(reopens.scriptEnded);
  EXPECT_EQ(Count(reopens.log, "background 2"), 2);
}

TEST(Menu, TildeEndsTheProgramWithoutClosing) {
  const RunResult run = RunVdp("run 10\ntype q~\nkey Esc\nrun 10\n");
  EXPECT_FALSE(run.scriptEnded);
  EXPECT_EQ(ExitTail(run), kQuitSequence);
  EXPECT_EQ(run.Events("background "), (std::vector<std::string>{"background 0", "background 2"}));
}
