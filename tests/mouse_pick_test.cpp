// Picking the start point with the mouse, through scripted button states.
#include "interaction/mouse_pick.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"

namespace {

// The start points of every restart after the first.
std::vector<std::pair<Real, Real>> Picks(const RunResult& run) {
  std::vector<std::pair<Real, Real>> picks;
  bool first = true;
  for (const TracePoint& p : run.trace) {
    if (!p.restart) continue;
    if (!first) picks.emplace_back(p.x, p.y);
    first = false;
  }
  return picks;
}

// Runs a while, presses a button to start the pick, releases, clicks at (column, row).
std::string Click(int column, int row) {
  char script[128];
  std::snprintf(script, sizeof script, "run 20\nmouse 1 5 5\nmouse 0 5 5\nmouse 1 %d %d\nmouse 0 %d %d\nrun 3\n",
                column, row, column, row);
  return script;
}

}  // namespace

TEST(MousePick, TheClickedPixelBecomesTheStartPointThroughTheInverseMapping) {
  struct Row {
    int column, row;
    Real x0, y0;
  };
  // The default scales are 120 and 45 pixels per unit; each value is one Real division.
  const Row rows[] = {
      {320, 240, 0, 0},
      {200, 300, -1, -60.0L / 45},
      {440, 150, 1, 2},
      {0, 0, -320.0L / 120, 240.0L / 45},
      {639, 479, 319.0L / 120, -239.0L / 45},
  };
  for (const Row& r : rows) {
    const RunResult run = RunVdp(Click(r.column, r.row));
    const auto picks = Picks(run);
    ASSERT_EQ(picks.size(), 1u) << r.column << "," << r.row;
    EXPECT_EQ(BitsOf(picks[0].first), BitsOf(r.x0)) << r.column;
    EXPECT_EQ(BitsOf(picks[0].second), BitsOf(r.y0)) << r.row;
    // The new trajectory follows from there: 4 more points before the script runs out.
    EXPECT_EQ(run.trace.size() - 21 - 1 - 1, 4u);
  }
}

TEST(MousePick, ShowsTheCursorOnlyDuringThePick) {
  const RunResult run = RunVdp(Click(200, 300));
  const auto cursor = run.Events("cursor");
  EXPECT_EQ(cursor, (std::vector<std::string>{"cursor-off", "cursor-on", "cursor-off"}));  // reset, show, hide
}

TEST(MousePick, OnlyALeftClickAloneAfterAReleasePicks) {
  // The press that started the pick is held at (440, 150) and never counts; right, middle and
  // left+right presses during the wait pick nothing.
  const RunResult run = RunVdp(
      "run 20\nmouse 1 440 150\nrun 30\nmouse 0 440 150\nmouse 2 0 0\nmouse 4 10 10\nmouse 3 20 20\n"
      "mouse 6 30 30\nmouse 0 0 0\nmouse 1 200 300\nmouse 0 200 300\nrun 3\n");
  const auto picks = Picks(run);
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].first, -1);
  EXPECT_EQ(BitsOf(picks[0].second), BitsOf(-60.0L / 45));
}

TEST(MousePick, HoldingTheButtonAfterTheClickKeepsThePickWaiting) {
  const RunResult run = RunVdp("run 20\nmouse 1 5 5\nmouse 0 5 5\nmouse 1 440 150\nrun 500\nmouse 0 440 150\nrun 3\n");
  // Nothing is integrated while the button is held: the restart follows the release.
  EXPECT_EQ(run.trace.size(), 21u + 1 + 1 + 4);
  EXPECT_EQ(run.log[run.log.size() - 2], "cursor-off");
}

TEST(MousePick, KeysTypedDuringThePickWaitForTheMainLoop) {
  const RunResult run =
      RunVdp("run 20\nmouse 1 5 5\ntype q\nkey Esc\nmouse 0 5 5\nmouse 1 320 240\nmouse 0 320 240\nrun 3\n");
  // The pick restarts the trajectory; its first pass reads q and opens the menu, which the
  // Esc closes: a third restart.
  std::size_t restarts = 0;
  for (const TracePoint& p : run.trace) restarts += p.restart;
  EXPECT_EQ(restarts, 3u);
  EXPECT_EQ(run.trace[22].restart, true);
  EXPECT_EQ(run.trace[23].restart, false);
  EXPECT_EQ(run.trace[24].restart, true);
}

TEST(MousePick, AScriptThatRunsOutDuringThePickEndsTheRun) {
  const RunResult run = RunVdp("run 20\nmouse 1 5 5\n");
  EXPECT_TRUE(run.scriptEnded);
  EXPECT_EQ(run.log[run.log.size() - 2], "cursor-on");
}

TEST(MousePick, ANegativeScaleTurnsTheSignOfItsCoordinate) {
  const RunResult run = RunVdp(
      "run 5\ntype s\ntype s\ntype -120\nkey Enter\nkey Esc\nrun 5\n"
      "mouse 1 5 5\nmouse 0 5 5\nmouse 1 200 300\nmouse 0 200 300\nrun 3\n");
  const auto picks = Picks(run);
  ASSERT_EQ(picks.size(), 2u);  // the menu's restart, then the pick's
  EXPECT_EQ(picks[1].first, 1);
  EXPECT_EQ(BitsOf(picks[1].second), BitsOf(-60.0L / 45));
}

TEST(MousePick, ThePositionIsTheOneTheLatestPollReportedWithItsButtons) {
  // Pass 11's poll starts the pick; the waits see 0, then 1 at (380, 128), which the pick
  // reads, whatever the next line (a release elsewhere, at once or after a run) says.
  const char* const scripts[] = {
      "run 10\nmouse 1 100 100\nmouse 0 500 400\nmouse 1 380 128\nmouse 0 0 0\nrun 5\n",
      "run 10\nmouse 1 100 100\nmouse 0 500 400\nmouse 1 380 128\nrun 50\nmouse 0 81 444\nrun 5\n",
  };
  for (const char* script : scripts) {
    const RunResult run = RunVdp(script);
    ASSERT_GE(run.trace.size(), 13u) << script;
    EXPECT_TRUE(run.trace[12].restart) << script;  // the first restart, 11 points, the pick's
    const auto picks = Picks(run);
    ASSERT_EQ(picks.size(), 1u) << script;
    EXPECT_EQ(BitsOf(picks[0].first), BitsOf(Real{0.5})) << script;
    EXPECT_EQ(BitsOf(picks[0].second), BitsOf(112.0L / 45)) << script;
  }
}

// The pixel a start point was picked at is found again from the point and the scales, bit for
// bit; a point no pixel's pick gives has none.
TEST(MousePick, APickedPointGivesBackItsPixel) {
  const Real scales[][2] = {{120, 45}, {-120, 45}, {7, -3}, {Real(1) / Real(3), 1000}};
  for (const auto& [sx, sy] : scales) {
    for (const auto& [column, row] : {std::pair{0, 0}, {639, 479}, {320, 240}, {601, 61}, {17, 400}}) {
      const auto pixel = PixelPicking(PickedX(column, sx), PickedY(row, sy), sx, sy);
      ASSERT_TRUE(pixel) << column << "," << row << " at " << static_cast<double>(sx);
      // Another pixel may pick the same point only where the scale is so large that two
      // offsets round alike; then it gives the point exactly too.
      EXPECT_EQ(BitsOf(PickedX(pixel->column, sx)), BitsOf(PickedX(column, sx)));
      EXPECT_EQ(BitsOf(PickedY(pixel->row, sy)), BitsOf(PickedY(row, sy)));
    }
  }
  const Real none[][2] = {{Real(1) / Real(1000), 0}, {0, Real(1) / Real(7)}, {3, 0}, {0, -6}};
  for (const auto& [x0, y0] : none) EXPECT_FALSE(PixelPicking(x0, y0, 120, 45)) << static_cast<double>(x0);
}
