// The plot's speed in the window: the schedule of the poll's waits, and a paced run of the
// real program in a window reaching exactly the points of a run at full speed.
#include "platform/pacing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "app/program.h"
#include "app/trace.h"
#include "backends/sdl/window.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "tests/window/x11_session.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(Pacing, WaitsKeepTheRateAndPauseWaitsOn) {
  pacing::SetRate(1000);  // a step per ms: 10 steps at once are 10 ms ahead of the clock
  ASSERT_TRUE(pacing::active);
  std::int64_t wait = 0;
  for (int i = 0; i < 10; ++i) wait = pacing::Step(0);
  EXPECT_EQ(wait, 9 * kMs);  // the first step is due at once
  EXPECT_EQ(pacing::Remaining(9 * kMs), 0);
  EXPECT_EQ(pacing::Step(9 * kMs + kMs / 2), 0);  // half a ms ahead: left to the next wait
  // Far behind (the plot stood in a menu): the schedule starts again, no burst to catch up.
  EXPECT_EQ(pacing::Step(5000 * kMs), 0);
  EXPECT_EQ(pacing::Step(5000 * kMs), kMs);
  EXPECT_EQ(pacing::Step(5000 * kMs), 2 * kMs);

  pacing::TogglePause();
  EXPECT_GT(pacing::Step(6000 * kMs), 0);
  EXPECT_GT(pacing::Remaining(60000 * kMs), 0) << "a pause does not run out";
  pacing::TogglePause();

  pacing::Halve(0);
  EXPECT_EQ(pacing::Rate(), 500);
  pacing::Double(0);
  pacing::Double(0);
  EXPECT_EQ(pacing::Rate(), 2000);
  // From full speed, halving starts from the measured rate.
  pacing::SetRate(0);
  EXPECT_FALSE(pacing::active);
  pacing::Halve(3e6);
  EXPECT_EQ(pacing::Rate(), 1.5e6);
  pacing::SetRate(0);
}

TEST(Pacing, SpeedOptionTakesAPositiveRate) {
  struct Row {
    const char* text;
    bool ok;
  };
  for (const Row& row :
       {Row{"2000", true}, Row{"1e6", true}, Row{"0.5", false}, Row{"0", false}, Row{"-5", false}, Row{"fast", false},
        Row{"", false}, Row{"100x", false}, Row{"nan", false}, Row{"1e10", false}}) {
    double rate = 0;
    EXPECT_EQ(pacing::ParseRate(row.text, rate), row.ok) << row.text;
  }
}

std::vector<Real>* recording = nullptr;
void Restart(Real x0, Real y0) { recording->insert(recording->end(), {x0, y0}); }
void Step(Real x, Real y, Real step) { recording->insert(recording->end(), {x, y, step}); }
const TraceSink kRecord{Restart, Step};

// The program in a window until the poll limit; every restart and step recorded.
std::vector<Real> WindowRun(double rate) {
  std::vector<Real> points;
  recording = &points;
  AttachTrace(&kRecord);
  pacing::SetRate(rate);
  platform::ResetServices();
  sdlwindow::EndAfterPolls(2 * 4096);
  try {
    RunProgram();
    ADD_FAILURE() << "the run did not reach its poll limit";
  } catch (const sdlwindow::PollLimitReached&) {
    CloseGraph();
  } catch (const ProgramExit& exit) {
    ADD_FAILURE() << "the program ended with code " << exit.code << " (no display?)";
  }
  sdlwindow::EndAfterPolls(0);
  pacing::SetRate(0);
  AttachTrace(nullptr);
  return points;
}

TEST(Pacing, APacedRunReachesTheSamePoints) {
  if (!Installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  XServer server;
  std::string error;
  ASSERT_TRUE(server.Start(1400, 1150, error)) << error;
  setenv("DISPLAY", server.Display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  const std::vector<Real> full = WindowRun(0);
  const std::vector<Real> paced = WindowRun(20000);  // about 0.2 s for the 4096 steps
  ASSERT_GT(full.size(), 4000u * 3);
  ASSERT_EQ(paced.size(), full.size());
  std::size_t same = 0;
  while (same < full.size() && BitsOf(paced[same]) == BitsOf(full[same])) ++same;
  EXPECT_EQ(same, full.size()) << "the paced run differs from value " << same << " on";
}

}  // namespace
