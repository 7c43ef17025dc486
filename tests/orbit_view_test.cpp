// The true orbit beside the plot: the follower's values and curve against the solver itself,
// its strip line, and the view's layer in the composed picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "harness.h"
#include "instruments/truth_lines.h"
#include "model/true_orbit.h"
#include "model/true_orbit_follower.h"
#include "views/views.h"

namespace {

using instruments::OrbitSample;
using instruments::TrueOrbit;
using instruments::TrueOrbitFollower;

// The expected values come from TrueOrbit itself and are compared with EXPECT_EQ, so no tolerance
// hides a difference between the two.
TEST(TrueOrbitFollower, GivesTheSolversValuesAndACurveOnIt) {
  TrueOrbitFollower follower;
  follower.Restart(5, 1, 0, 0.01, 0.01);
  std::vector<OrbitSample> curve;
  for (const double t : {0.5, 1.25, 7.0, 20.0}) {
    // The point (1, 2) is only the plotted point to compare with; it comes back unchanged in s.x
    // and s.y. Waiting before Latest makes the status the one for this t.
    follower.Want(t, 1, 2);
    follower.Wait();
    const TrueOrbitFollower::Status s = follower.Latest();
    ASSERT_TRUE(s.known) << t;
    EXPECT_EQ(s.t, t);
    EXPECT_EQ(s.x, 1);
    EXPECT_EQ(s.y, 2);
    // A new solver goes straight to t, while the follower has stopped at the earlier times on its
    // way. Exact equality therefore also demands that those stops leave the result unchanged.
    TrueOrbit check(5, 1, 0);
    double x = 0, y = 0;
    ASSERT_TRUE(check.At(t, x, y));
    EXPECT_EQ(s.trueX, x) << t;
    EXPECT_EQ(s.trueY, y) << t;
    // The vector is not cleared between rounds. The strict time order checked after the loop would
    // fail on a sample given twice.
    follower.TakeCurve(curve);
    // Given out only up to the wanted t.
    ASSERT_FALSE(curve.empty());
    EXPECT_LE(curve.back().t, t);
  }
  // In time order, about a pixel apart, and on the solution.
  TrueOrbit check(5, 1, 0);
  for (std::size_t i = 0; i < curve.size(); ++i) {
    double x = 0, y = 0;
    ASSERT_TRUE(check.At(curve[i].t, x, y));
    EXPECT_EQ(curve[i].x, x) << i;
    EXPECT_EQ(curve[i].y, y) << i;
    if (i > 0) {
      EXPECT_GT(curve[i].t, curve[i - 1].t);
      // 0.01 is the step in x and in y handed to Restart above, so dividing by it gives pixels: a
      // move of 0.012 in x and 0.016 in y is hypot(1.2, 1.6) = 2 pixels, inside the range of 1 to
      // 3.
      const double pixels = std::hypot((curve[i].x - curve[i - 1].x) / 0.01, (curve[i].y - curve[i - 1].y) / 0.01);
      EXPECT_GE(pixels, 1) << i;
      EXPECT_LE(pixels, 3) << i;
    }
  }
}

TEST(TrueOrbitFollower, RestartsAndRestsAtTheEquilibrium) {
  TrueOrbitFollower follower;
  follower.Restart(2, 1, 0, 0.01, 0.01);
  follower.Want(5, 0, 0);
  follower.Wait();
  std::vector<OrbitSample> curve;
  // The returned number is kept because it must differ once the follower has been restarted.
  const std::uint64_t first = follower.TakeCurve(curve);
  EXPECT_FALSE(curve.empty());

  follower.Restart(2, 0, 0, 0.01, 0.01);
  // The plotted point is off the equilibrium on purpose: the zeros expected below cannot be an
  // echo of it.
  follower.Want(3, 0.5, -0.5);
  follower.Wait();
  const TrueOrbitFollower::Status s = follower.Latest();
  EXPECT_TRUE(s.atRest);
  EXPECT_EQ(s.trueX, 0);
  EXPECT_EQ(s.trueY, 0);
  curve.clear();
  EXPECT_NE(follower.TakeCurve(curve), first);
  EXPECT_TRUE(curve.empty());
  EXPECT_EQ(strip::TrueOrbitLine(s), "true orbit: at rest at the equilibrium (0, 0)");
}

TEST(TrueOrbitLine, SaysTheDistanceWhereTheComputationIsOrWhereItStops) {
  TrueOrbitFollower::Status known;
  known.known = true;
  known.t = 15.5;
  known.x = 1;
  known.y = 0.5;
  known.trueX = 1.12;
  known.trueY = 0.3;
  // The differences are 0.12 and -0.2, and hypot(0.12, 0.2) = 0.2332, shown to three digits.
  EXPECT_EQ(strip::TrueOrbitLine(known), "true orbit: 0.233 from the plotted point at t 15.5");
  TrueOrbitFollower::Status lost;
  lost.lost = true;
  lost.why = "|x| or |y| beyond 10^6 at t 0.001";
  EXPECT_EQ(strip::TrueOrbitLine(lost), "true orbit: stops, |x| or |y| beyond 10^6 at t 0.001");
  // Neither known, lost nor atRest is set here, which leaves the progress text.
  TrueOrbitFollower::Status computing;
  computing.reached = 3.25;
  computing.wanted = 40;
  EXPECT_EQ(strip::TrueOrbitLine(computing), "true orbit: computing, at t 3.25 of 40");
}

TEST(OrbitView, DrawsTheTrueOrbitOverThePlotAndLeavesTheScreenAlone) {
  const std::string script =
      "printf 'type kk5\\nkey Enter\\ntype x1\\nkey Enter\\nkey Esc\\nrun 3000\\n' | " VDP_SCRIPT_EXE;
  const auto bare = TempPath("orbit-bare.png"), screen = TempPath("orbit-screen.png"),
             composed = TempPath("orbit-composed.png");
  ASSERT_EQ(RunCommand(script + " --png " + bare.string()).status, 0);
  const CommandResult run =
      RunCommand(script + " --views orbit --png " + screen.string() + " --views-png " + composed.string());
  ASSERT_EQ(run.status, 0) << run.err;
  // cmp succeeds only on identical bytes, so asking for the view must not change the screen's own
  // picture.
  EXPECT_EQ(RunCommand("cmp " + bare.string() + " " + screen.string()).status, 0);
  // The curve over the plot, the plotted orbit's pixels beside it where the two differ, and
  // the screen's own pixels elsewhere.
  const RgbImage shown = ReadPng(bare.string()), all = ReadPng(composed.string());
  int curve = 0;
  for (int i = 0; i < 640 * 480; ++i) {
    if (all.rgb[i] == views::ColorRgb(views::kOrbitLine)) {
      ++curve;
    } else if (all.rgb[i] != views::ColorRgb(views::kOrbitPoint)) {
      EXPECT_EQ(all.rgb[i], shown.rgb[i]) << i;
    }
  }
  // Without this lower bound a composed picture with no curve at all would pass the loop.
  EXPECT_GT(curve, 200);
  for (const auto& path : {bare, screen, composed}) std::filesystem::remove(path);
}

}  // namespace
