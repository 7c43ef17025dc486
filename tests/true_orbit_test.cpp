// The true orbit: the solver against an independent stiff solver, its exact rest at the
// equilibrium, where it stops, and vdp-script's --true-orbit file.
#include "model/true_orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using instruments::TrueOrbit;

// One reference point: the solver started at (x0, y0) with this K must reach (x, y) at time t.
// Each row is checked with a fresh orbit, so the rows do not depend on their order.
struct Pinned {
  double K, x0, y0, t, x, y;
};
// SciPy's Radau (rtol = atol = 1e-13, the analytic Jacobian): tests/true_orbit_radau.py --table.
constexpr Pinned kRadau[] = {
    {0.5, 1, 0, 0.5, 8.768454091743781e-01, -4.866354531711910e-01},
    {0.5, 1, 0, 2.0, -7.525322978027703e-01, -1.403939350404007e+00},
    {0.5, 1, 0, 7.5, 5.183201620252003e-01, -1.673021408365687e+00},
    {0.5, 1, 0, 15.0, -1.689971717919737e+00, -1.328976377923343e+00},
    {2, 1.5, -0.5, 0.5, 1.208763165165390e+00, -6.910075359858534e-01},
    {2, 1.5, -0.5, 2.0, -1.821071788420006e+00, -1.686753476026814e+00},
    {2, 1.5, -0.5, 7.5, 1.561702543601551e+00, -4.667902516713430e-01},
    {2, 1.5, -0.5, 15.0, 1.620576356084161e+00, -4.404958691894713e-01},
    {5, 0.1, 0.2, 0.5, 4.713084057672033e-01, 1.772317091313830e+00},
    {5, 0.1, 0.2, 2.0, 1.440182382032177e+00, -2.488494729758245e-01},
    {5, 0.1, 0.2, 7.5, -1.512555447672283e+00, 2.237022082933956e-01},
    {5, 0.1, 0.2, 15.0, 8.512836366476934e-01, -9.189522811667402e-01},
    {30, 2, 0, 0.5, 1.989088393310677e+00, -2.242159565058490e-02},
    {30, 2, 0, 2.0, 1.954964548495610e+00, -2.308738210890380e-02},
    {30, 2, 0, 7.5, 1.819944795086659e+00, -2.622670626486801e-02},
    {30, 2, 0, 15.0, 1.597385223345464e+00, -3.428003674204739e-02},
    {-1, 0.5, 0.5, 0.5, 6.480625468193998e-01, 1.057756534248510e-01},
    {-1, 0.5, 0.5, 2.0, 2.740578400067112e-01, -3.899458198966435e-01},
    {-1, 0.5, 0.5, 7.5, 2.026975981961329e-02, 4.238757688336511e-03},
    {-1, 0.5, 0.5, 15.0, 5.482432750232757e-04, -3.060160322552694e-05},
    {100, -1, 1, 0.5, 2.001504010272772e+00, -6.658200068486918e-03},
    {100, -1, 1, 2.0, 1.991474840051608e+00, -6.714280900133219e-03},
    {100, -1, 1, 7.5, 1.953952985828417e+00, -6.933846282619989e-03},
    {100, -1, 1, 15.0, 1.900703933016996e+00, -7.274745078125811e-03},
};

TEST(TrueOrbit, AgreesWithRadauAtSeveralKAndStarts) {
  for (const Pinned& p : kRadau) {
    TrueOrbit orbit(p.K, p.x0, p.y0);
    double x = 0, y = 0;
    ASSERT_TRUE(orbit.At(p.t, x, y)) << p.K << " " << orbit.Why();
    // The tolerance grows with the size of the expected point. For K = 2 at t = 2 the scale is 1 +
    // 1.821 + 1.687 = 4.508, which allows about 4.5e-9. The 1 keeps it from shrinking to nothing
    // for a decayed orbit: K = -1 at t = 15 has values near 5e-4 and still gets about 1e-9.
    const double scale = 1 + std::fabs(p.x) + std::fabs(p.y);
    EXPECT_NEAR(x, p.x, 1e-9 * scale) << "K " << p.K << " t " << p.t;
    EXPECT_NEAR(y, p.y, 1e-9 * scale) << "K " << p.K << " t " << p.t;
  }
}

TEST(TrueOrbit, ValuesDoNotDependOnHowTheTimesAreAsked) {
  // The steps never stop at an asked t: one call or many give the same bits.
  TrueOrbit once(5, 0.1, 0.2), often(5, 0.1, 0.2);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(once.At(12.25, x1, y1));
  for (double t = 0; t < 12.25; t += 0.01) ASSERT_TRUE(often.At(t, x2, y2));
  // Adding 0.01 repeatedly gathers rounding error and the loop stops short of 12.25, so the same t
  // is asked once more before the exact comparison.
  ASSERT_TRUE(often.At(12.25, x2, y2));
  EXPECT_EQ(x1, x2);
  EXPECT_EQ(y1, y2);
}

TEST(TrueOrbit, StaysExactlyAtTheEquilibrium) {
  for (const double K : {-3.0, 0.0, 2.0, 100.0, 1e9}) {
    TrueOrbit orbit(K, 0, 0);
    EXPECT_TRUE(orbit.AtRest());
    for (const double t : {0.0, 1e-9, 3.5, 1e6}) {
      // Starting from 1 makes an At that returns true without writing its results fail the checks
      // for 0.
      double x = 1, y = 1;
      ASSERT_TRUE(orbit.At(t, x, y));
      EXPECT_EQ(x, 0);
      EXPECT_EQ(y, 0);
      // Negative zero compares equal to 0, so the sign bit needs a check of its own.
      EXPECT_FALSE(std::signbit(x) || std::signbit(y));
    }
  }
}

TEST(TrueOrbit, SaysWhereItCannotFollow) {
  struct Case {
    double K, x0, y0, t;
    const char* why;
  };
  const Case cases[] = {
      {-1, 3, 0, 50, "|x| or |y| beyond 10^6 at t "},  // outside the unstable cycle: runs off
      {NAN, 1, 0, 1, "K is not a number"},
      {INFINITY, 1, 0, 1, "K is infinite"},
      {2, 2e6, 0, 1, "the start is beyond |x|, |y| = 10^6"},
      {2, NAN, 0, 1, "the start point is not finite"},
  };
  for (const Case& c : cases) {
    TrueOrbit orbit(c.K, c.x0, c.y0);
    double x = 0, y = 0;
    EXPECT_FALSE(orbit.At(c.t, x, y)) << c.why;
    EXPECT_TRUE(orbit.Lost());
    // rfind from position 0 tests for a prefix, which leaves room for the time that follows "at t
    // " in the first case.
    EXPECT_EQ(orbit.Why().rfind(c.why, 0), 0u) << orbit.Why();
    EXPECT_LE(orbit.Why().size(), 50u);
    // Once lost, an orbit must also refuse a single further step.
    EXPECT_FALSE(orbit.Step());
  }
  // Where it ran off, it followed to shortly before: finite values up to the reach.
  TrueOrbit off(-1, 3, 0);
  double x = 0, y = 0;
  EXPECT_FALSE(off.At(50, x, y));
  ASSERT_GT(off.Reached(), 0);
  // A lost orbit must still answer for the times it covered, up to and including Reached().
  ASSERT_TRUE(off.At(off.Reached(), x, y));
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
  EXPECT_LE(std::fabs(y), 1e6);
}

// Splits on every comma, with no quoting. An empty line gives an empty row, and an empty last
// field is dropped ("a,b," gives two fields), so callers check the row size before indexing.
std::vector<std::vector<std::string>> Csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> row;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

TEST(VdpScriptTrueOrbit, WritesOneLinePerStepBesideTheTrace) {
  const auto trace = TempPath("true-orbit.trace");
  const CommandResult result = RunCommand(
      "printf 'run 300\\ntype kk5\\nkey Enter\\ntype x1\\nkey Enter\\nkey Esc\\nrun 500\\n' | " VDP_SCRIPT_EXE
      " --true-orbit - --trace " +
      trace.string());
  ASSERT_EQ(result.status, 0) << result.err;
  const auto rows = Csv(result.out);
  // The header and the 800 steps asked for make 801 lines; the strict comparison expects at least
  // one step more.
  ASSERT_GT(rows.size(), 1u + 300 + 500);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"orbit", "t", "x", "y", "true_x", "true_y"}));
  std::ifstream in(trace);
  std::string line;
  std::vector<std::string> steps;
  while (std::getline(in, line)) {
    // Restart lines are no steps and have no CSV row. Without them steps[i - 1] belongs to
    // rows[i], row 0 being the header.
    if (line.rfind("restart", 0) != 0) steps.push_back(line);
  }
  ASSERT_EQ(steps.size(), rows.size() - 1);
  const std::size_t firstOrbit = 300;
  long double t = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& r = rows[i];
    ASSERT_EQ(r.size(), 6u) << i;
    EXPECT_EQ(r[0], i <= firstOrbit ? "1" : "2") << i;
    // x and y exactly as the trace prints them.
    std::istringstream s(steps[i - 1]);
    std::string x, y, h;
    s >> x >> y >> h;
    EXPECT_EQ(r[2], x) << i;
    EXPECT_EQ(r[3], y) << i;
    // Time starts again with orbit 2, at row 301. The reset comes before the row's own step is
    // added, because each row gives the time after its step.
    t = i == firstOrbit + 1 ? 0 : t;
    // Summed as long double because the check below allows a relative error of 1e-17, finer than
    // the spacing of doubles near 1 (about 1.1e-16 just below it).
    t += std::strtold(h.c_str(), nullptr);
    // The sum of the trace's steps (a host's long double may hold more digits than the Real).
    EXPECT_NEAR(static_cast<double>(std::strtold(r[1].c_str(), nullptr) / t - 1), 0, 1e-17) << i;
    if (i <= firstOrbit) {
      // From the default start (0, 0): the true point never moves.
      EXPECT_EQ(r[4], "0") << i;
      EXPECT_EQ(r[5], "0") << i;
    } else {
      // Enough digits for a double to come back exactly, and the solver's value at that t.
      double tx = 0, ty = 0;
      // The menu set K = 5 and x = 1 and left y at 0. A fresh solver for each row can stand in for
      // the script's running one because its values do not depend on which times were asked
      // before.
      TrueOrbit check(5, 1, 0);
      ASSERT_TRUE(check.At(std::stod(r[1]), tx, ty));
      EXPECT_NEAR(std::stod(r[4]), tx, 1e-12) << i;
      EXPECT_NEAR(std::stod(r[5]), ty, 1e-12) << i;
    }
  }
  std::filesystem::remove(trace);
}

TEST(VdpScriptTrueOrbit, StopsAndSaysSoWhereTheSolverCannotFollow) {
  // 999999.5² + 1000² = 10^12 + 0.25, so the radius exceeds 10^6 by only about 1.25e-7, while both
  // start coordinates are within the limit and the start itself is accepted.
  const CommandResult result = RunCommand(
      // At K = 0 the orbit is a circle of radius just over 10^6.
      "printf 'type kk0\\nkey Enter\\ntype x999999.5\\nkey Enter\\ntype y1000\\nkey Enter\\nkey Esc\\nrun 200000\\n' "
      "| " VDP_SCRIPT_EXE " --true-orbit -");
  // Losing the true orbit is reported on stderr but does not fail the run.
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("vdp-script: --true-orbit: orbit 2: the true orbit stops, |x| or |y| beyond 10^6 at t "),
            std::string::npos)
      << result.err;
  const auto rows = Csv(result.out);
  ASSERT_GT(rows.size(), 2u);
  // A header, one row of orbit 1 and 200000 steps would make 200002 lines; fewer means the rows
  // ended before the run did.
  EXPECT_LT(rows.size(), 1u + 1 + 200000);
  EXPECT_EQ(rows.back()[0], "2");
  EXPECT_LE(std::fabs(std::stod(rows.back()[4])), 1e6);
  // Together with the bound above, this puts the last true_x within 0.001 of the limit, so the
  // file goes right up to where the solver stops.
  EXPECT_GT(std::fabs(std::stod(rows.back()[4])), 999999.999);
}

TEST(VdpScriptTrueOrbit, AFailedWriteIsAnError) {
  // On Linux /dev/full opens normally and then fails writes for lack of space, which exercises the
  // write error rather than the open error.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const CommandResult result = RunCommand("echo 'run 200000' | " VDP_SCRIPT_EXE " --true-orbit /dev/full");
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("cannot write /dev/full"), std::string::npos) << result.err;
}

}  // namespace
