// The views: the list of them, the layers over the plot against the system's own equations,
// the time series, and vdp-script's composed picture against the true cycle and the screen.
#include "views/views.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/numeric/odeint/integrate/integrate_const.hpp>
#include <boost/numeric/odeint/stepper/generation.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta_dopri5.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "host/strip_host.h"
#include "instruments/reference_cycle.h"
#include "instruments/strip.h"
#include "model/state.h"
#include "platform/platform.h"
#include "views/layers.h"
#include "views/plane.h"
#include "views/time_series.h"

namespace {

using views::kPlaneHeight;
using views::kPlaneWidth;

TEST(Views, ListsOfNamesAndTheirErrors) {
  const struct {
    const char* text;
    bool ok;
    views::Set shown;
  } cases[] = {
      {"cycle", true, views::kCycle},
      {"field,time", true, views::kField | views::kTime},
      {"nullclines,cycle,nullclines", true, views::kNullclines | views::kCycle},
      {"all", true, views::kAll},
      {"time,all", true, views::kAll},
      {"", false, 0},
      {"cycle,", false, 0},
      {",cycle", false, 0},
      {"Cycle", false, 0},
      {"cycles", false, 0},
      {"cycle field", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    views::Set shown = 99;
    std::string message;
    EXPECT_EQ(views::ParseList(c.text, shown, message), c.ok);
    EXPECT_EQ(shown, c.ok ? c.shown : 99u) << "a refused list leaves the set as it was";
    EXPECT_EQ(message.empty(), c.ok);
  }
}

TEST(Views, AnUnknownViewIsAUsageError) {
  std::vector<std::string> commands = {std::string(VDP_SCRIPT_EXE) + " --views cycle,bogus --views-png /dev/null",
                                       std::string(VDP_SCRIPT_EXE) + " --views"};
#ifdef VDP_EXE
  commands.push_back(std::string(VDP_EXE) + " --views bogus");
#endif
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const CommandResult result = RunCommand(command + " </dev/null");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("view"), std::string::npos) << result.err;
  }
}

TEST(Views, ColoursAreNoneOfTheScreens) {
  for (int color = 1; color < views::kColorCount; ++color) {
    for (int standard = 0; standard < 16; ++standard) {
      EXPECT_NE(views::ColorRgb(static_cast<std::uint8_t>(color)), StandardColor(standard)) << color << " " << standard;
    }
  }
}

// --- The nullclines -------------------------------------------------------------------------

// The x where f(x) = x / (K (1 − x²)) takes y, on the middle piece (|x| < 1) and on the outer
// piece of that sign of K·y: the roots of K y x² + x − K y = 0.
double MiddleRoot(double K, double y) { return 2 * K * y / (1 + std::sqrt(1 + 4 * K * K * y * y)); }
double OuterRoot(double K, double y) { return -(1 + std::sqrt(1 + 4 * K * K * y * y)) / (2 * K * y); }

// Whether the curve passes through the square of the pixel (column, row), its sides widened by
// tolerance pixels: the x where it takes the square's y range, against the square's x range.
bool CurveMeetsPixel(double K, double Sx, double Sy, int column, int row, double tolerance) {
  const double xLow = (column - 320 - 0.5 - tolerance) / Sx, xHigh = (column - 320 + 0.5 + tolerance) / Sx;
  const double yLow = (240 - row - 0.5 - tolerance) / Sy, yHigh = (240 - row + 0.5 + tolerance) / Sy;
  const auto meets = [&](double a, double b) { return std::max(a, b) >= xLow && std::min(a, b) <= xHigh; };
  if (meets(MiddleRoot(K, yLow), MiddleRoot(K, yHigh))) return true;
  // The outer pieces, on each side of y = 0 apart; a range that reaches y = 0 reaches x = ±∞.
  for (const auto& [a, b] : {std::pair{yLow, std::min(yHigh, 0.0)}, std::pair{std::max(yLow, 0.0), yHigh}}) {
    if (a >= b) continue;
    const double ra = a == 0 ? std::copysign(INFINITY, OuterRoot(K, b)) : OuterRoot(K, a);
    const double rb = b == 0 ? std::copysign(INFINITY, OuterRoot(K, a)) : OuterRoot(K, b);
    if (meets(ra, rb)) return true;
  }
  return false;
}

TEST(Views, NullclinePixelsLieOnTheCurveAndNoneCrossTheAsymptotes) {
  const struct {
    double K, Sx, Sy;
  } cases[] = {{2, 120, 45}, {0.5, 20, 45}, {10, 150, 300}, {-1, 120, 45}, {2, 319, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "K " << c.K << " Sx " << c.Sx << " Sy " << c.Sy);
    std::vector<std::uint8_t> plane(views::kPlanePixels);
    views::DrawNullclines(plane.data(), Real(c.K), {Real(c.Sx), Real(c.Sy)});
    int drawn = 0;
    for (int row = 0; row < kPlaneHeight; ++row) {
      for (int column = 0; column < kPlaneWidth; ++column) {
        const std::uint8_t p = plane[row * kPlaneWidth + column];
        if (p == views::kNullclineX) {
          EXPECT_EQ(row, 240) << "dx/dt = 0 is y = 0";
        }
        if (p != views::kNullclineY) continue;
        ++drawn;
        // A pixel joining the pieces across x = ±1 would lie far from the curve.
        EXPECT_TRUE(CurveMeetsPixel(c.K, c.Sx, c.Sy, column, row, 1e-9)) << column << " " << row;
      }
    }
    // And the curve is whole: the pixel of every column's centre is drawn.
    for (int column = 0; column < kPlaneWidth; ++column) {
      const double x = (column - 320) / c.Sx;
      if (std::fabs(std::fabs(x) - 1) < 1 / c.Sx) continue;
      const double row = 240 - std::nearbyint(c.Sy * x / (c.K * (1 - x * x)));
      if (row >= 0 && row < kPlaneHeight) {
        EXPECT_EQ(plane[static_cast<int>(row) * kPlaneWidth + column], views::kNullclineY) << column << " " << row;
      }
    }
    EXPECT_GT(drawn, 300);
  }
}

// --- The direction field ----------------------------------------------------------------------

TEST(Views, FieldSegmentsPointAlongTheFlow) {
  const double K = 2, Sx = 120, Sy = 45;
  std::vector<std::uint8_t> plane(views::kPlanePixels);
  views::DrawField(plane.data(), Real(K), {Real(Sx), Real(Sy)});
  int segments = 0;
  for (int gy = 240 % 32; gy < kPlaneHeight; gy += 32) {
    for (int gx = 320 % 32; gx < kPlaneWidth; gx += 32) {
      const double x = (gx - 320) / Sx, y = (240 - gy) / Sy;
      const double u = Sx * y, v = -Sy * (K * y * (1 - x * x) - x);  // the flow on the screen
      const double length = std::hypot(u, v);
      if (length == 0) continue;
      ++segments;
      // The shaft lies on the flow's line; the head's pixels (the bright end and the two
      // barbs of the arrowhead) lie near the end the flow goes to, the barbs either side.
      double headAlong = 0;
      int heads = 0, left = 0, right = 0;
      const double tipX = 6 * u / length, tipY = 6 * v / length;
      for (int dy = -8; dy <= 8; ++dy) {
        for (int dx = -8; dx <= 8; ++dx) {
          const int px = gx + dx, py = gy + dy;
          if (px < 0 || px >= kPlaneWidth || py < 0 || py >= kPlaneHeight) continue;
          const std::uint8_t p = plane[py * kPlaneWidth + px];
          if (p == views::kClear) continue;
          const double across = (dx * v - dy * u) / length, along = (dx * u + dy * v) / length;
          if (p == views::kFieldLine) {
            EXPECT_LE(std::fabs(across), 1.0) << "off the flow's line at " << gx << " " << gy;
          } else if (p == views::kFieldHead) {
            EXPECT_LE(std::hypot(dx - tipX, dy - tipY), 6.5) << "a head pixel far from the tip at " << gx << " " << gy;
            headAlong += along;
            ++heads;
            left += across >= 1.5;
            right += across <= -1.5;
          }
        }
      }
      if (gx < 8 || gx >= kPlaneWidth - 8 || gy < 8 || gy >= kPlaneHeight - 8) continue;  // may be cut off
      ASSERT_GT(heads, 0) << gx << " " << gy;
      EXPECT_GT(headAlong / heads, 2.5) << "the bright end is where the flow goes, at " << gx << " " << gy;
      EXPECT_TRUE(left > 0 && right > 0) << "no arrowhead's barbs at " << gx << " " << gy;
    }
  }
  EXPECT_EQ(segments, 20 * 15 - 1);  // every grid point but the equilibrium
}

// --- The time series --------------------------------------------------------------------------

// The columns of the panel's mark lines.
std::vector<int> MarkColumns(const std::uint8_t* panel) {
  std::vector<int> columns;
  for (int column = 0; column < views::kTimeWidth; ++column) {
    int dots = 0;
    for (int row = 0; row < views::kTimeHeight; ++row)
      dots += panel[row * views::kTimeWidth + column] == views::kPanelMark;
    if (dots > 20) columns.push_back(column);
  }
  return columns;
}

TEST(Views, TimeSeriesKeepsTheNewestPointsAndTheHostsCyclesAsMarks) {
  // x = cos t, y = −sin t, the orbit of K = 0: y crosses 0 downward at t = 2πn. Then, with
  // chatter, y changes sign every step at x = 2 for a while: the instruments count no cycle
  // there, and the panel shows none.
  for (const bool chatter : {false, true}) {
    SCOPED_TRACE(chatter);
    ProgramState& s = state;
    s = {};
    const double h = 1e-3;
    s.Step = Real(h);
    s.X = s.X0 = Real(1);
    s.Y = s.Y0 = Real(0);
    strip::Host host;
    host.Open([] { return 0.0; });
    host.ShowViews(views::kTime);
    observers::Restart();
    // Ending just past a crossing, where y < 0 < x.
    const int steps = static_cast<int>((30 * M_PI + 0.5) / h);
    for (int i = 1; i <= steps; ++i) {
      s.X = Real(std::cos(i * h));
      s.Y = Real(-std::sin(i * h));
      observers::Step();
    }
    for (int i = 1; chatter && i <= 2000; ++i) {
      s.X = Real(2);
      s.Y = Real(i % 2 ? -1e-3 : 1e-3);
      observers::Step();
    }
    ASSERT_FALSE(host.DrawPanels(true).Empty());
    const std::vector<int> columns = MarkColumns(host.Panel().Row(0));
    host.Close();
    ASSERT_EQ(columns.size(), static_cast<std::size_t>(views::kTimeCycles));
    for (std::size_t i = 1; i < columns.size(); ++i)
      EXPECT_NEAR(columns[i] - columns[i - 1], columns[1] - columns[0], 1);
  }

  views::TimeSeries series;
  ProgramState s{};
  s.Step = Real(1e-3);
  series.Restart(s);
  for (std::uint32_t i = 1; i <= 2 * views::TimeSeries::kCapacity; ++i) series.Step(s);
  ASSERT_EQ(series.Kept(), views::TimeSeries::kCapacity);
  EXPECT_NEAR(series.Kept(series.Kept() - 1).t, 2 * views::TimeSeries::kCapacity * 1e-3, 1e-6);
  EXPECT_NEAR(series.Kept(0).t, (views::TimeSeries::kCapacity + 1) * 1e-3, 1e-6);
  series.Mark(1);
  series.Restart(s);
  EXPECT_EQ(series.Kept(), 1u);
  EXPECT_TRUE(series.Marks().empty());
}

// The panel's left label is the time at its left edge: negative while less than the window's
// span has passed (four cycles of 0.5 from t = 1: the edge at t = -1), not said as t = 0.
TEST(Views, TimePanelsLeftLabelIsTheTimeAtItsLeftEdge) {
  const auto label = [](double lastPeriod) {
    views::TimeSeries series;
    ProgramState s{};
    s.Step = Real(1) / Real(64);  // t exactly 1 after 64 steps
    series.Restart(s);
    for (int i = 0; i < 64; ++i) series.Step(s);
    series.Mark(1 - 2 * lastPeriod);
    series.Mark(1 - lastPeriod);
    std::vector<std::uint8_t> panel(views::kTimeWidth * views::kTimeHeight);
    views::DrawTimeSeries(panel.data(), series);
    // The label's eight rows under the time axis, its first characters.
    std::vector<std::uint8_t> pixels;
    for (int row = 148; row < 156; ++row)
      pixels.insert(pixels.end(), panel.begin() + row * views::kTimeWidth + 48,
                    panel.begin() + row * views::kTimeWidth + 48 + 8 * 4);
    return pixels;
  };
  EXPECT_NE(label(0.5), label(0.25)) << "the edges at t = -1 and t = 0 are labelled alike";
}

// --- The layers kept up to date ---------------------------------------------------------------

TEST(Views, PlaneDrawsTheCycleOrSaysWhyThereIsNone) {
  ProgramState s{};
  s.Sx = Real(120);
  s.Sy = Real(45);
  views::Layers plane;
  for (const double K : {2.0, -1.0, 101.0}) {
    SCOPED_TRACE(K);
    s.K = Real(K);
    const auto reference = instruments::ReferenceCycleFor(s.K);
    EXPECT_TRUE(plane.Update(views::kCycle, s.K, s.Sx, s.Sy, reference));
    EXPECT_FALSE(plane.Update(views::kCycle, s.K, s.Sx, s.Sy, reference)) << "nothing changed, nothing redrawn";
    EXPECT_EQ(plane.Under(), nullptr);
    const std::uint8_t* over = plane.Over();
    ASSERT_NE(over, nullptr);
    const std::uint8_t expected = K == 2 ? views::kCycleLine : views::kCycleNote;
    const auto lit = std::count(over, over + views::kPlanePixels, expected);
    EXPECT_EQ(std::count_if(over, over + views::kPlanePixels, [](std::uint8_t p) { return p != 0; }), lit);
    EXPECT_GT(lit, 100);
  }
}

// --- vdp-script's composed picture ------------------------------------------------------------

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TempName(const std::string& name) { return TempPath(name).string(); }

// K and the y scale set in the menu (from the defaults 2 and 45), then the steps run.
std::string ScriptFor(double K, int steps, int Sy = 45) {
  std::string script;
  if (K != 2) script += "run 1\\ntype kk" + std::to_string(static_cast<int>(K)) + "\\nkey Enter\\nkey Esc\\n";
  if (Sy != 45) script += "run 1\\ntype zz" + std::to_string(Sy) + "\\nkey Enter\\nkey Esc\\n";
  return "printf '" + script + "run " + std::to_string(steps) + "\\n'";
}

// The extreme y of the true cycle, from its own integration: from (A, 0) over one period.
double ExtremeY(double K, double A, double T) {
  using State = std::array<double, 2>;
  State u{A, 0};
  double yMax = 0;
  namespace odeint = boost::numeric::odeint;
  odeint::integrate_const(
      odeint::make_dense_output(1e-12, 1e-12, odeint::runge_kutta_dopri5<State>()),
      [K](const State& v, State& dv, double) {
        dv[0] = v[1];
        dv[1] = K * v[1] * (1 - v[0] * v[0]) - v[0];
      },
      u, 0.0, T, T / 200000, [&yMax](const State& v, double) { yMax = std::max(yMax, std::fabs(v[1])); });
  return yMax;
}

// The plotted orbit's pixels once it has settled (after its fifth cycle) from a trace, mapped
// as the program plots them.
std::vector<std::pair<int, int>> SettledPixels(const std::string& tracePath, double settle, double Sy) {
  std::vector<std::pair<int, int>> pixels;
  std::ifstream in(tracePath);
  std::string line;
  long double t = 0;
  while (std::getline(in, line)) {
    if (line.rfind("restart", 0) == 0) {
      t = 0;
      pixels.clear();
      continue;
    }
    const char* p = line.c_str();
    char* end;
    const long double x = std::strtold(p, &end), y = std::strtold(end, &end), step = std::strtold(end, &end);
    t += step;
    if (t < settle) continue;
    const long double column = 320 + std::nearbyint(120.0L * x),
                      row = 240 - std::nearbyint(static_cast<long double>(Sy) * y);
    if (column >= 0 && column < 640 && row >= 0 && row < 480)
      pixels.emplace_back(static_cast<int>(column), static_cast<int>(row));
  }
  return pixels;
}

// The true cycle in the composed picture: at the reference's amplitude on y = 0 and at its
// extreme y to within a pixel; the settled orbit on it to a pixel at K = 2 and K = 10 (there
// it is slow along the cycle, not off it), visibly off it at K = 30.
TEST(Views, ComposedCycleMatchesTheReferenceAndTheSettledOrbit) {
  const struct {
    double K;
    int steps, Sy;
    bool orbitOnCycle;
  } cases[] = {{2, 120'000, 45, true}, {10, 200'000, 10, true}, {30, 400'000, 45, false}};
  const std::uint32_t cycleColor = views::ColorRgb(views::kCycleLine);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.K);
    const std::string picturePath = TempName("cycle.png"), tracePath = TempName("trace.txt");
    const CommandResult run =
        RunCommand(ScriptFor(c.K, c.steps, c.Sy) + " | " VDP_SCRIPT_EXE " --views cycle --views-png " + picturePath +
                   " --trace " + tracePath);
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbImage picture = ReadPng(picturePath);
    ASSERT_EQ(picture.width, 640);
    ASSERT_GE(picture.height, 480);

    std::vector<std::pair<int, int>> cycle;
    int top = 480, bottom = -1;
    for (int row = 0; row < 480; ++row) {
      for (int column = 0; column < 640; ++column) {
        if (picture.At(column, row) != cycleColor) continue;
        cycle.emplace_back(column, row);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
    }
    ASSERT_FALSE(cycle.empty());
    const auto distance = [&cycle](int column, int row) {
      int best = 1 << 30;
      for (const auto& [cc, cr] : cycle) best = std::min(best, std::max(std::abs(cc - column), std::abs(cr - row)));
      return best;
    };

    const instruments::ReferenceCycle reference = instruments::ReferenceCycleFor(Real(c.K));
    ASSERT_TRUE(reference.exists);
    const int amplitudeColumn = 320 + static_cast<int>(std::nearbyint(120 * reference.amplitude));
    EXPECT_LE(distance(amplitudeColumn, 240), 1);
    EXPECT_LE(distance(640 - amplitudeColumn, 240), 1) << "and its mirror image";
    const double yRow = c.Sy * ExtremeY(c.K, reference.amplitude, reference.period);
    if (yRow < 240) {
      EXPECT_NEAR(top, 240 - yRow, 1);
      EXPECT_NEAR(bottom, 240 + yRow, 1);
    } else {
      EXPECT_EQ(top, 0) << "the cycle runs off the top of the screen";
      EXPECT_EQ(bottom, 479);
    }

    const auto orbit = SettledPixels(tracePath, 5 * reference.period, c.Sy);
    ASSERT_GT(orbit.size(), 1000u);
    int farthest = 0;
    for (const auto& [column, row] : orbit) farthest = std::max(farthest, distance(column, row));
    if (c.orbitOnCycle) {
      EXPECT_LE(farthest, 1);
    } else {
      EXPECT_GE(farthest, 3);
    }
    std::printf("K %g Sy %d: the settled orbit's pixels lie at most %d pixels from the true cycle's\n", c.K, c.Sy,
                farthest);
    std::filesystem::remove(picturePath);
    std::filesystem::remove(tracePath);
  }
}

// The screen picture does not change with the views; the composed one is the screen, the
// strip and (with the time panel) the panel, and the same script gives the same picture.
TEST(Views, ScreenPngIsTheSameWithEveryViewOnAndOff) {
  const std::string script = ScriptFor(2, 30'000) + " | " VDP_SCRIPT_EXE;
  const std::string bare = TempName("bare.png"), screen = TempName("screen.png"), composed = TempName("composed.png"),
                    again = TempName("again.png"), plain = TempName("plain.png");
  ASSERT_EQ(RunCommand(script + " --png " + bare).status, 0);
  ASSERT_EQ(RunCommand(script + " --views all --views-png " + composed + " --png " + screen).status, 0);
  ASSERT_EQ(RunCommand(script + " --views all --views-png " + again).status, 0);
  ASSERT_EQ(RunCommand(script + " --views-png " + plain).status, 0);
  EXPECT_EQ(Slurp(bare), Slurp(screen));
  EXPECT_EQ(Slurp(composed), Slurp(again));

  const RgbImage shown = ReadPng(bare), all = ReadPng(composed), none = ReadPng(plain);
  EXPECT_EQ(all.height, 480 + strip::kHeight + views::kTimeHeight);
  ASSERT_EQ(none.height, 480 + strip::kHeight);
  EXPECT_TRUE(std::equal(shown.rgb.begin(), shown.rgb.end(), none.rgb.begin()))
      << "without views the top is the screen itself";
  EXPECT_FALSE(std::equal(shown.rgb.begin(), shown.rgb.end(), all.rgb.begin())) << "the layers show";
  // Wherever the screen shows more than its background the program's pixel stays, but for the
  // orbit's under the true cycle and the true orbit.
  const std::uint32_t orbit = StandardColor(12);
  int orbitCovered = 0;
  for (int i = 0; i < 640 * 480; ++i) {
    if (shown.rgb[i] == 0 || all.rgb[i] == shown.rgb[i]) continue;
    ASSERT_EQ(shown.rgb[i], orbit) << i;
    ASSERT_TRUE(all.rgb[i] == views::ColorRgb(views::kCycleLine) || all.rgb[i] == views::ColorRgb(views::kOrbitLine) ||
                all.rgb[i] == views::ColorRgb(views::kOrbitPoint))
        << i;
    ++orbitCovered;
  }
  EXPECT_GT(orbitCovered, 100);
  for (const std::string& path : {bare, screen, composed, again, plain}) std::filesystem::remove(path);
}

}  // namespace
