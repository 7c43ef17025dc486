// The strip's lines on the equation beside the plot: the origin's type and eigenvalues, the
// off-by percentage, and why the orbit at K = 50 stalls, read back from the strip's pixels.
#include "instruments/truth_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "instruments/cycles.h"
#include "instruments/reference_cycle.h"
#include "instruments/strip.h"
#include "model/observer.h"
#include "model/state.h"
#include "platform/font.h"

namespace {

// The text of a strip line, read back from its pixels glyph by glyph.
std::string LineOf(const std::vector<std::uint8_t>& pixels, int line) { return StripText(pixels, line); }

std::vector<std::uint8_t> Strip(const instruments::CycleInstruments& live, const strip::Truth& truth = {}) {
  std::vector<std::uint8_t> pixels(strip::kWidth * strip::kHeight);
  strip::Render(pixels.data(), live, {state.K, state.Sx, state.Sy}, {}, {}, {}, 0, truth);
  return pixels;
}

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

TEST(OriginLine, NamesTheEquilibriumAndItsEigenvalues) {
  const struct {
    double K;
    const char* text;
  } cases[] = {
      {0, "origin (0, 0): centre (K 0), eigenvalues i and -i"},
      {0.5, "origin (0, 0): unstable focus, eigenvalues 0.25 + 0.9682i, 0.25 - 0.9682i"},
      {-0.5, "origin (0, 0): stable focus, eigenvalues -0.25 + 0.9682i, -0.25 - 0.9682i"},
      {2, "origin (0, 0): unstable degenerate node, eigenvalue 1 (double)"},
      {-2, "origin (0, 0): stable degenerate node, eigenvalue -1 (double)"},
      {5, "origin (0, 0): unstable node, eigenvalues 4.791 and 0.2087"},
      {-5, "origin (0, 0): stable node, eigenvalues -4.791 and -0.2087"},
      {1e300, "origin (0, 0): unstable node, eigenvalues 1e+300 and 1e-300"},
      {NAN, "origin (0, 0): K is not a number"},
      {INFINITY, "origin (0, 0): K is infinite"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strip::OriginLine(c.K), c.text) << c.K;
    EXPECT_LE(strip::OriginLine(c.K).size(), 80u) << c.K;
  }
}

TEST(OriginLine, EigenvaluesSolveTheCharacteristicEquation) {
  // λ² − Kλ + 1 = 0: the sum of the two is K, their product 1.
  for (const double K : {-150.0, -5.0, -1.9, -0.01, 0.01, 0.5, 1.999, 2.001, 5.0, 100.0, 1e8}) {
    const strip::Equilibrium e = strip::EquilibriumAt(K);
    if (std::fabs(K) < 2) {
      EXPECT_DOUBLE_EQ(2 * e.re, K);
      EXPECT_NEAR(e.re * e.re + e.im * e.im, 1, 1e-15);
    } else {
      EXPECT_NEAR((e.large + e.small) / K, 1, 1e-15) << K;
      EXPECT_NEAR(e.large * e.small, 1, 1e-15) << K;
      EXPECT_NEAR(e.small * e.small - K * e.small + 1, 0, 1e-12) << K;  // the small root, uncancelled
    }
    EXPECT_EQ(e.type == strip::Equilibrium::StableFocus || e.type == strip::Equilibrium::StableNode, K < 0 && K != -2);
  }
}

TEST(StripLines, OffByIsAPercentage) {
  EXPECT_EQ(strip::Percent(1.29), "+129 %");
  EXPECT_EQ(strip::Percent(-0.0185), "-1.85 %");
  EXPECT_EQ(strip::Percent(0), "+0 %");
}

// The cycle instruments and the motion watch on their clock, as the strip host has them.
struct Watched final : Observer {
  instruments::CycleInstruments live;
  strip::MotionWatch motion;
  void Restart(const ProgramState& s) override {
    live.Restart(s);
    motion.Restart(s);
  }
  void Step(const ProgramState& s) override {
    live.Step(s);
    motion.Step(s, live);
  }
};

// The last complete block of MotionWatch::kBlock steps in the trace: x's mean speed over it
// and its mean step, computed as the watch does.
struct Block {
  Real x, speed, h;
};
Block LastBlock(const std::vector<TracePoint>& steps, Real x0) {
  const std::size_t n = steps.size() - steps.size() % strip::MotionWatch::kBlock;
  const std::size_t first = n - strip::MotionWatch::kBlock;
  Real span = 0;
  for (std::size_t i = first; i < n; ++i) span += steps[i].step;
  const Real start = first == 0 ? x0 : steps[first - 1].x;
  return {steps[n - 1].x, (steps[n - 1].x - start) / span, span / strip::MotionWatch::kBlock};
}

TEST(StripLines, TheStallAtK50IsExplainedWithTheTracesFigures) {
  Watched watched;
  const instruments::CycleInstruments& live = watched.live;
  const strip::MotionWatch& motion = watched.motion;
  AttachObserver(&watched);
  const RunResult run = RunVdp("type kk50\nkey Enter\nkey Esc\nrun 1500000");
  DetachObserver(&watched);
  instruments::ReferenceCycleFor(50);
  const std::vector<std::uint8_t> pixels = Strip(live, {&motion, {}});
  EXPECT_NE(LineOf(pixels, 0).find("not gone round since"), std::string::npos) << LineOf(pixels, 0);
  EXPECT_EQ(LineOf(pixels, 7), "origin (0, 0): unstable node, eigenvalues 49.98 and 0.02001");
  const std::string line = LineOf(pixels, 8);
  EXPECT_LE(line.size(), 80u);

  // The figures, as the trace gives them.
  // The steps since the last restart (the start the menu's Esc made).
  std::vector<TracePoint> steps;
  Real x0 = 0;
  for (const TracePoint& p : run.trace) {
    if (p.restart) {
      steps.clear();
      x0 = p.x;
    } else {
      steps.push_back(p);
    }
  }
  const Block block = LastBlock(steps, x0);
  ASSERT_NEAR(static_cast<double>(block.x), 1.863, 0.01);
  double trueY = 0;
  const auto cycle = instruments::ReferenceCycleFor(50);
  ASSERT_TRUE(strip::CycleYAt(*cycle.points, static_cast<double>(block.x), static_cast<double>(steps.back().y), trueY));
  // The true slow branch there lies close to the nullcline y = x / (K (1 − x²)).
  const double x = static_cast<double>(block.x);
  EXPECT_NEAR(trueY / (x / (50 * (1 - x * x))), 1, 0.02);
  EXPECT_LT(std::fabs(static_cast<double>(block.speed)), std::fabs(trueY) / 2);
  EXPECT_EQ(line, "stalled: x moves at y + h/2 = " + Printed("%.2g", static_cast<double>(block.speed)) + ", true y " +
                      Printed("%.3g", trueY) + " (h " + Printed("%.3g", static_cast<double>(block.h)) +
                      "): lower E, W");
  EXPECT_EQ(Printed("%.3g", trueY), "-0.0151");
}

TEST(StripLines, NoStallLineWhileTheOrbitGoesRound) {
  Watched watched;
  const instruments::CycleInstruments& live = watched.live;
  const strip::MotionWatch& motion = watched.motion;
  AttachObserver(&watched);
  RunVdp("run 20000");
  DetachObserver(&watched);
  instruments::ReferenceCycleFor(2);
  const std::vector<std::uint8_t> pixels = Strip(live, {&motion, {}});
  EXPECT_EQ(LineOf(pixels, 7), "origin (0, 0): unstable degenerate node, eigenvalue 1 (double)");
  EXPECT_EQ(LineOf(pixels, 8), "");
  EXPECT_NE(LineOf(pixels, 1).find("off by -1.26 %"), std::string::npos) << LineOf(pixels, 1);
}

}  // namespace
