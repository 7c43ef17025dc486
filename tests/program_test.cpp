// The whole program on the scripted backend: start-up, the plot, the exits.
#include "app/program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "model/integrator.h"
#include "model/state.h"
#include "platform/backend.h"
#include "platform/platform.h"

namespace {

const std::vector<std::string> kExitSequence = {"graphics-off", "tone 160", "delay 100", "notone", "exit 0"};

// The log from the first line that starts with the prefix to its end.
std::vector<std::string> TailFrom(const RunResult& run, const std::string& prefix) {
  for (std::size_t i = 0; i < run.log.size(); ++i) {
    // Searching backwards from position 0 can match only at the start of the line.
    if (run.log[i].rfind(prefix, 0) == 0) return {run.log.begin() + static_cast<long>(i), run.log.end()};
  }
  // No matching line gives an empty tail, which fails against any expected sequence.
  return {};
}

}  // namespace

TEST(StartUp, DrawsTheAxesAndPlotsEveryAcceptedPointFromTheOrigin) {
  const RunResult run = RunVdp("run 3\n");
  EXPECT_TRUE(run.scriptEnded);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.log.front(), "graphics-on");
  EXPECT_EQ(run.log.back(), "end-of-script");
  ASSERT_EQ(run.trace.size(), 5u);  // the restart, then one point for each of the 4 passes
  EXPECT_TRUE(run.trace[0].restart);
  EXPECT_EQ(BitsOf(run.trace[0].x), BitsOf(0.0L));
  EXPECT_EQ(BitsOf(run.trace[0].y), BitsOf(0.0L));
  // The first point is the integrator's first step from the start-up state, not the origin.
  SetDefaults();
  // Replays the first step in the test's own state and compares bits, so even a difference in the
  // last place of x, y or the step size fails.
  state.X = state.Y = 0;
  IntegrateStep();
  EXPECT_EQ(BitsOf(run.trace[1].x), BitsOf(state.X));
  EXPECT_EQ(BitsOf(run.trace[1].y), BitsOf(state.Y));
  EXPECT_EQ(BitsOf(run.trace[1].step), BitsOf(state.Step));
  EXPECT_EQ(run.Pixel(320, 240), 12);  // the points near the origin cover the centre pixel
}

TEST(StartUp, TheLimitCycleIsDrawnLightRedOverTheAxes) {
  const RunResult run = RunVdp("run 20000\n");
  int red = 0;
  for (const std::uint8_t p : run.pixels) red += p == 12;
  EXPECT_GT(red, 1000);
  // The Van der Pol cycle for K = 2 reaches |x| of about 2: 240 pixels right of the centre.
  bool farRight = false;
  // At 120 pixels per unit, x = 2 falls on column 320 + 240 = 560; the band leaves room on both
  // sides for the curve's turning point.
  for (int x = 540; x < 600; ++x) {
    for (int y = 0; y < ScreenHeight; ++y) farRight |= run.Pixel(x, y) == 12;
  }
  EXPECT_TRUE(farRight);
  // Column 639 corresponds to x of about 2.66, beyond the cycle, so the axis keeps its own colour
  // there.
  EXPECT_EQ(run.Pixel(639, 240), 8);
}

TEST(ScreenMapping, RoundsHalvesToEvenAndDrawsOnlyInsideTheScreen) {
  struct Row {
    Real x, y;
    int column, row;  // -1: nothing drawn
  };
  // With a scale of 1, column is 320 + x and row is 240 - y. So 2.5 gives 322.5 and goes to 322,
  // 3.5 gives 323.5 and goes to 324, and -320.5 gives -0.5, which still lands on column 0. The
  // large values guard against wrapping: 65636 gives 65956, which cut to 16 bits would be the
  // visible column 420.
  const Row rows[] = {
      {2.5L, 0, 322, 240},    {3.5L, 0, 324, 240}, {-2.5L, 0, 318, 240},       {0, 0.5L, 320, 240},
      {0, -0.5L, 320, 240},   {0, 1.5L, 320, 238}, {319, 0, 639, 240},         {319.5L, 0, -1, -1},
      {320, 0, -1, -1},       {-320, 0, 0, 240},   {-320.5L, 0, 0, 240},       {-321, 0, -1, -1},
      {0, 240, 320, 0},       {0, 241, -1, -1},    {0, -239, 320, 479},        {0, -240, -1, -1},
      {65636, 0, -1, -1},     {0, 65776, -1, -1},  {2147483647.0L, 0, -1, -1}, {-2147483648.5L, 0, -1, -1},
      {1e30L, 1e30L, -1, -1}, {NAN, 0, -1, -1},    {INFINITY, 0, -1, -1},      {0, -INFINITY, -1, -1},
  };
  state.Sx = state.Sy = 1;
  for (const Row& r : rows) {
    // Clears the previous row's pixel, which the scan would otherwise count.
    platform::ResetServices();
    PlotPoint(r.x, r.y);
    // The position stays at -1 when nothing is found, which matches the table's mark for an
    // undrawn point.
    int found = 0, column = -1, row = -1;
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int x = 0; x < ScreenWidth; ++x) {
        if (GetPixel(x, y) == 12) {
          ++found;
          column = x;
          row = y;
        }
      }
    }
    EXPECT_EQ(found, r.column < 0 ? 0 : 1) << "x " << static_cast<double>(r.x) << " y " << static_cast<double>(r.y);
    EXPECT_EQ(column, r.column) << static_cast<double>(r.x);
    EXPECT_EQ(row, r.row) << static_cast<double>(r.y);
  }
}

TEST(Exit, EscEndsWithTextModeThenTheBeep) {
  const RunResult run = RunVdp("key Esc\nrun 1\n");
  EXPECT_FALSE(run.scriptEnded);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(TailFrom(run, "graphics-off"), kExitSequence);
}

TEST(Exit, CtrlBreakDropsWaitingKeysAndEndsWith255WithoutTheBeep) {
  const RunResult run = RunVdp("run 5\ntype abc\nbreak\nrun 5\n");
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(TailFrom(run, "console"), (std::vector<std::string>{"console ^C", "exit 255"}));
  EXPECT_TRUE(run.Events("graphics-off").empty());
  EXPECT_TRUE(run.Events("tone").empty());
  // Without the break, run 5 gives 6 steps; here the sixth pass ends at its key read, before it
  // plots.
  EXPECT_EQ(run.Steps().size(), 5u);  // acted on at the key read of the pass that noted it
}

TEST(GraphicsFailure, ReportsTwoLinesWaitsForAKeyAndEndsWithCode1) {
  // Codes -3, -2 and -11 have texts of their own; -16 and -32768 get the general text with the
  // number added.
  const std::pair<int, const char*> rows[] = {
      {-3, "Device driver file not found (EGAVGA.BGI)"},
      {-2, "Graphics hardware not detected"},
      {-11, "Graphics error"},
      {-16, "Graphics error (-16)"},
      {-32768, "Graphics error (-32768)"},
  };
  for (const auto& [code, message] : rows) {
    const RunResult run = RunVdp("key Enter\n", {.graphicsError = code});
    const std::vector<std::string> expected = {"console Graphics ERROR!!! (" + std::to_string(code) + ")",
                                               std::string("console ") + message, "exit 1"};
    // The whole log is compared, so no graphics-on or graphics-off line may appear when graphics
    // did not start.
    EXPECT_EQ(run.log, expected) << code;
    EXPECT_EQ(run.exitCode, 1);
  }
}

TEST(GraphicsFailure, TheKeyWaitEndsWithTheScript) {
  // The script holds no key, so the wait can end only by running out of script, and no exit line
  // follows.
  const RunResult run = RunVdp("run 50\n", {.graphicsError = -2});
  EXPECT_TRUE(run.scriptEnded);
  EXPECT_EQ(run.log.back(), "end-of-script");
  EXPECT_TRUE(run.trace.empty());
}

TEST(Memory, TooLittleForThePanelBackupLeavesGraphicsSaysSoAndEndsWithCode1) {
  // One byte below the 32970 that the message names; the second run, with exactly that amount,
  // must start normally.
  const RunResult run = RunVdp("run 5\n", {.freeMemory = 32969});
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_EQ(run.log.size(), 4u);
  EXPECT_EQ(run.log[0], "graphics-on");
  EXPECT_EQ(run.log[1], "graphics-off");
  // Only the opening words and the byte count are fixed, so the rest of the message can change
  // freely.
  EXPECT_EQ(run.log[2].rfind("console Not enough memory", 0), 0u) << run.log[2];
  EXPECT_NE(run.log[2].find("32970"), std::string::npos) << run.log[2];
  EXPECT_EQ(run.log[3], "exit 1");
  EXPECT_TRUE(run.trace.empty());

  const RunResult enough = RunVdp("run 5\n", {.freeMemory = 32970});
  EXPECT_TRUE(enough.scriptEnded);
  EXPECT_EQ(enough.Steps().size(), 6u);
}

TEST(Memory, TheMachinesFreeMemoryComesFromWhatTheSystemGives) {
  struct Row {
    const char* meminfo;  // nullptr: no such file
    std::int64_t bytes;   // -1: whatever sysinfo says, above 0
  };
  // MemAvailable is used when present. Without it the result is MemFree plus Cached, 10 + 5 = 15
  // kB, with Buffers left out. The file's kB figures become bytes by a factor of 1024.
  const Row rows[] = {
      {"MemTotal: 900 kB\nMemFree: 10 kB\nMemAvailable: 700 kB\nCached: 5 kB\n", 700 * 1024},
      {"MemTotal: 900 kB\nMemFree: 10 kB\nBuffers: 3 kB\nCached: 5 kB\n", 15 * 1024},  // before 3.14
      {"", -1},
      {nullptr, -1},
  };
  const std::string path = TempPath("meminfo").string();
  for (const Row& row : rows) {
    // Removes the previous row's file, so that the nullptr row really finds none.
    std::filesystem::remove(path);
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read.
    if (row.meminfo) std::ofstream(path) << row.meminfo;
    const std::int64_t bytes = platform::SystemFreeMemory(path.c_str());
    if (row.bytes >= 0) {
      EXPECT_EQ(bytes, row.bytes) << (row.meminfo ? row.meminfo : "no file");
    } else {
      // The machine's own figure is unknown here, so the test asks only for more than 1 MiB.
      EXPECT_GT(bytes, 1 << 20) << (row.meminfo ? row.meminfo : "no file");
    }
  }
  std::filesystem::remove(path);
}
