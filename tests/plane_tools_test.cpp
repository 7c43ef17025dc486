// Fit and zoom (the scales they type through the menu), the tick values, the Lienard plane's
// cubic, the sweep of the true cycle against the asymptotic laws and against vdp-script's
// --cycles, and the lists of K vdp-script takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/screen_map.h"
#include "harness.h"
#include "instruments/reference_cycle.h"
#include "interaction/entry_text.h"
#include "model/state.h"
#include "views/fit.h"
#include "views/lienard.h"
#include "views/numbers.h"
#include "views/plane.h"
#include "views/sweep.h"
#include "views/views.h"

namespace {

std::string KeyLine(const std::string& codes) {
  std::string line = "key";
  for (const char c : codes) line += " " + std::to_string(static_cast<unsigned char>(c));
  return line + "\n";
}

// The scales a visit typed, read back from its keys: Sx's text after 'S', Sy's after 'Z'.
std::string TypedText(const std::string& keys, char letter) {
  const std::size_t at = keys.find(letter);
  return keys.substr(at + 1, keys.find('\r', at) - at - 1);
}

// --- Fit and zoom -----------------------------------------------------------------------------

// Fit types scales through the menu that the program takes exactly as typed, and with them the
// true cycle lies inside the screen and fills most of it.
TEST(Fit, TypesScalesThatPutTheTrueCycleInsideTheScreen) {
  for (const double K : {5.0, 30.0}) {
    SCOPED_TRACE(K);
    const instruments::ReferenceCycle cycle = instruments::ReferenceCycleFor(Real(K));
    ASSERT_TRUE(cycle.exists);
    double xMax = 0, yMax = 0;
    for (const auto& p : *cycle.points) {
      xMax = std::max(xMax, std::fabs(p.x));
      yMax = std::max(yMax, std::fabs(p.y));
    }
    const views::ScaleChange fit = views::Fit(xMax, yMax, "the true cycle");
    ASSERT_TRUE(fit.ok) << fit.note;
    EXPECT_NE(fit.note.find("restarts"), std::string::npos) << fit.note;
    std::ostringstream k;
    k << K;
    const RunResult run = RunVdp("run 1\nset K " + k.str() + "\nrun 1\n" + KeyLine(fit.keys) + "run 5\n");
    ASSERT_TRUE(run.scriptEnded);
    EXPECT_EQ(Hex(state.Sx), Hex(EntryTextToReal(TypedText(fit.keys, 'S'))));
    EXPECT_EQ(Hex(state.Sy), Hex(EntryTextToReal(TypedText(fit.keys, 'Z'))));
    EXPECT_EQ(run.background, 0) << "the menu closed";
    EXPECT_TRUE(run.trace.back().restart || !run.Steps().empty());
    long long left = 640, right = -1, top = 480, bottom = -1;
    for (const auto& p : *cycle.points) {
      int column, row;
      ASSERT_TRUE(PixelOf(NearestInt64(state.Sx * Real(p.x)), NearestInt64(state.Sy * Real(p.y)), column, row))
          << "off the screen: " << p.x << " " << p.y;
      left = std::min<long long>(left, column);
      right = std::max<long long>(right, column);
      top = std::min<long long>(top, row);
      bottom = std::max<long long>(bottom, row);
    }
    // About 90 % of each extent: three digits rounded down keep it within 1 %.
    EXPECT_GE(right - left, 0.88 * 640);
    EXPECT_LE(right - left, 0.91 * 640);
    EXPECT_GE(bottom - top, 0.88 * 480);
    EXPECT_LE(bottom - top, 0.91 * 480);
  }
}

TEST(Fit, ScaleTextsAreTypedExactlyOrRefused) {
  const struct {
    double scale;
    const char* text;  // null: refused
  } cases[] = {
      {143.38, "143"},    {5.4012, "5.4"},  {0.012345, "0.0123"}, {1000, "1000"}, {999.99, "999"},
      {12345.6, "12300"}, {1e-13, nullptr}, {0, nullptr},         {-3, nullptr},  {INFINITY, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const auto text = views::ScaleText(c.scale);
    ASSERT_EQ(text.has_value(), c.text != nullptr);
    if (!text) continue;
    EXPECT_EQ(*text, c.text);
    EXPECT_LE(static_cast<double>(EntryTextToReal(*text)), c.scale) << "rounded down: the fit stays inside";
  }
  EXPECT_FALSE(views::Fit(0, 0, "the orbit so far").ok) << "an orbit at rest has nothing to fit";
}

TEST(Zoom, DoublesAndHalvesBothScalesExactly) {
  SetDefaults();
  const views::ScaleChange in = views::Zoom(state.Sx, state.Sy, 2), out = views::Zoom(state.Sx, state.Sy, 0.5);
  ASSERT_TRUE(in.ok && out.ok);
  EXPECT_EQ(Hex(EntryTextToReal(TypedText(in.keys, 'S'))), Hex(state.Sx * 2));
  EXPECT_EQ(Hex(EntryTextToReal(TypedText(in.keys, 'Z'))), Hex(state.Sy * 2));
  EXPECT_EQ(Hex(EntryTextToReal(TypedText(out.keys, 'S'))), Hex(state.Sx / 2));
  EXPECT_EQ(Hex(EntryTextToReal(TypedText(out.keys, 'Z'))), Hex(state.Sy / 2));
  EXPECT_EQ(in.keys.front(), ' ') << "a whole visit: it opens the menu";
  EXPECT_EQ(in.keys.back(), 27) << "and closes it";
}

// --- The tick values --------------------------------------------------------------------------

// Each labelled tick's text sits at its tick (centred under the x axis, left of the y axis) and
// reads the value of the mapping there.
TEST(Numbers, LabelsTheTicksWithTheirValues) {
  SetDefaults();
  EXPECT_EQ(views::TickLabel(4, Real(120)), "0.6667");
  EXPECT_EQ(views::TickLabel(-8, Real(45)), "-3.556");
  EXPECT_EQ(views::TickLabel(4, Real(-80)), "-1");
  std::vector<std::uint8_t> plane(views::kPlanePixels);
  views::DrawNumbers(plane.data(), {Real(120), Real(45)});
  const auto inked = [&](int left, int top, int width, int height) {
    int n = 0;
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) n += plane[y * views::kPlaneWidth + x] == views::kNumberText;
    return n;
  };
  // "0.6667" (6 glyphs) centred on column 400, below the axis.
  EXPECT_GT(inked(400 - 24, kOriginRow + 4, 48, 8), 20);
  // "1.778" right-aligned at column 316 on row 160.
  EXPECT_GT(inked(316 - 40, 160 - 4, 40, 8), 20);
  // Every second tick of y is labelled ("0.8889" on row 200), not the one between (row 220).
  EXPECT_GT(inked(316 - 48, 200 - 4, 48, 8), 20);
  EXPECT_EQ(inked(316 - 48, 220 - 4, 48, 8), 0);
  // Nothing on the axes themselves.
  EXPECT_EQ(inked(0, kOriginRow - 1, 640, 3), 0);
  EXPECT_EQ(inked(kOriginColumn - 1, 0, 3, 480), 0);
}

// --- The Lienard plane ------------------------------------------------------------------------

// Every pixel of the cubic lies on w = K (x^3/3 - x) (within the pixel and its neighbour), its
// slow branches at |x| >= 1 and its middle within; every column of the plot has some.
TEST(Lienard, TheCubicsPixelsLieOnTheCurve) {
  for (const double K : {0.5, 5.0, 100.0}) {
    SCOPED_TRACE(K);
    const instruments::ReferenceCycle cycle = instruments::ReferenceCycleFor(Real(K));
    constexpr int width = 320, height = 160;
    std::vector<std::uint8_t> pixels(width * height);
    const views::Canvas canvas{pixels.data(), width, height};
    views::DrawLienard(canvas, K, &cycle, nullptr);
    const views::LienardFrame f = views::LienardFrameFor(width, height, K, &cycle, nullptr);
    EXPECT_GE(f.xHalf, cycle.amplitude) << "scaled to the cycle";
    int columns = 0, inView = 0;
    for (int column = f.left; column <= f.right; ++column) {
      bool any = false;
      const double x = f.X(column), row = f.Row(K * (x * x * x / 3 - x));
      inView += row >= f.top + 1 && row <= f.bottom - 1;
      // The curve passes through these rows somewhere across the column's width.
      double wLow = INFINITY, wHigh = -INFINITY;
      for (double d = -0.5; d <= 0.5; d += 1.0 / 64) {
        const double xd = f.X(column + d), w = K * (xd * xd * xd / 3 - xd);
        wLow = std::min(wLow, w);
        wHigh = std::max(wHigh, w);
      }
      const double rowLow = std::floor(f.Row(wHigh) - 0.5), rowHigh = std::ceil(f.Row(wLow) + 0.5);
      for (int row = 0; row < height; ++row) {
        const std::uint8_t p = pixels[row * width + column];
        const bool on = row >= rowLow && row <= rowHigh;
        // The true cycle, drawn over the cubic, covers it along the slow branches.
        if (p == views::kCycleLine && on) any = true;
        if (p != views::kCubic && p != views::kSlowBranch) continue;
        any = true;
        EXPECT_TRUE(on) << "column " << column << " row " << row << " off the cubic (rows " << rowLow << ".." << rowHigh
                        << ")";
        EXPECT_EQ(p == views::kSlowBranch, std::fabs(f.X(column)) >= 1) << "column " << column;
      }
      columns += any;
    }
    EXPECT_GE(columns, inView) << "a column where the cubic is in view without its pixels";
    EXPECT_GT(inView, (f.right - f.left) / 3);
  }
}

TEST(Lienard, SaysWhyThereIsNoTrueCycle) {
  const instruments::ReferenceCycle none = instruments::ReferenceCycleFor(Real(-1));
  ASSERT_FALSE(none.exists);
  std::vector<std::uint8_t> pixels(320 * 160);
  views::DrawLienard({pixels.data(), 320, 160}, -1, &none, nullptr);
  int note = 0;
  for (const std::uint8_t p : pixels) note += p == views::kCycleNote;
  EXPECT_GT(note, 100) << "the reason is written on the panel";
}

// --- The sweep --------------------------------------------------------------------------------

// The true cycle's period against the two laws where each holds: the small-K one to 1e-8
// relative up to K = 0.05, the large-K one to 0.05 % at K = 100.
TEST(Sweep, ThePeriodFollowsTheAsymptoticLaws) {
  const std::vector<double> small = {0.01, 0.02, 0.05};
  for (const views::SweepPoint& p : views::ComputeSweep(small)) {
    SCOPED_TRACE(p.K);
    ASSERT_TRUE(p.exists);
    EXPECT_LT(std::fabs(p.period / views::SmallKPeriod(p.K) - 1), 1e-8);
    EXPECT_NEAR(p.amplitude, 2, p.K * p.K / 16) << "the amplitude starts at 2";
  }
  const views::SweepPoint large = views::ComputeSweepPoint(100);
  ASSERT_TRUE(large.exists);
  EXPECT_LT(std::fabs(large.period / views::LargeKPeriod(100) - 1), 5e-4);
  // And each law is off where the other holds: the laws are not the same curve.
  EXPECT_GT(std::fabs(views::ComputeSweepPoint(5).period / views::SmallKPeriod(5) - 1), 0.1);
  EXPECT_GT(std::fabs(views::ComputeSweepPoint(0.05).period / views::LargeKPeriod(0.05) - 1), 0.1);
}

TEST(Sweep, ListsOfKAndTheirErrors) {
  const struct {
    const char* text;
    std::vector<double> ks;  // empty: refused,
    const char* named;       // with a message naming this
  } cases[] = {
      {"5", {5}, ""},
      {"0.5,2,100", {0.5, 2, 100}, ""},
      {"0.01:100:5", {0.01, 0.1, 1, 10, 100}, ""},
      {"3:3:1", {3}, ""},
      {"1:1000:4", {1, 10, 100, 1000}, ""},
      {"0", {}, "K 0"},
      {"2,-1", {}, "K -1"},
      {"abc", {}, "'abc'"},
      {"1,,2", {}, "''"},
      {"5x", {}, "'5x'"},
      {"nan", {}, "'nan'"},
      {"10:1:5", {}, "FROM 10"},
      {"1:10:0", {}, "N 0"},
      {"1:10:x", {}, "N 'x'"},
      {"0:10:3", {}, "K 0"},
      {"1:10", {}, "FROM:TO:N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<double> ks = {42};
    std::string message;
    const bool ok = views::ParseSweepList(c.text, ks, message);
    EXPECT_EQ(ok, !c.ks.empty());
    if (ok) {
      ASSERT_EQ(ks.size(), c.ks.size());
      for (std::size_t i = 0; i < ks.size(); ++i) EXPECT_DOUBLE_EQ(ks[i], c.ks[i]);
    } else {
      EXPECT_EQ(ks, std::vector<double>{42}) << "a refused list leaves the list as it was";
      EXPECT_NE(message.find(c.named), std::string::npos) << message;
    }
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// vdp-script --sweep writes the true cycle's values exactly as --cycles gives them beside the
// plotted orbit: the same computation; a bad list is a usage error that names what is wrong.
TEST(Sweep, VdpScriptWritesTheTrueCycleAsTheCyclesFileDoes) {
  const std::string sweep = TempPath("sweep.csv").string(), cycles = TempPath("cycles.csv").string();
  const CommandResult run = RunCommand("printf 'set K 5\nrun 200000\n' | " + std::string(VDP_SCRIPT_EXE) + " --sweep " +
                                       sweep + " --sweep-k 0.5,5,200 --cycles " + cycles + " -");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string csv = ReadFile(sweep);
  std::istringstream lines(csv);
  std::string header, half, five, beyond;
  std::getline(lines, header);
  std::getline(lines, half);
  std::getline(lines, five);
  std::getline(lines, beyond);
  EXPECT_EQ(header, "K,period,amplitude");
  EXPECT_EQ(beyond.substr(beyond.find(',')), ",,") << "no true cycle beyond K = 100: empty values";
  // The last line of the cycles file ends with the reference period and amplitude.
  const std::string all = ReadFile(cycles);
  const std::string last = all.substr(all.rfind('\n', all.size() - 2) + 1);
  std::size_t comma = last.size();
  for (int i = 0; i < 2; ++i) comma = last.rfind(',', comma - 1);
  ASSERT_NE(last.find(",5.0000"), std::string::npos) << last;
  EXPECT_EQ(five.substr(five.find(',') + 1) + "\n", last.substr(comma + 1));
  EXPECT_EQ(views::ComputeSweepPoint(0.5).period, std::stod(half.substr(half.find(',') + 1)));

  for (const char* bad : {"--sweep-k 0", "--sweep-k 1,x", "--sweep-k 9:1:3", "--sweep-k 1:9:0", "--sweep-k 1"}) {
    SCOPED_TRACE(bad);
    const std::string command = std::string(VDP_SCRIPT_EXE) + " " + bad +
                                (std::string(bad) == "--sweep-k 1" ? "" : " --sweep " + sweep) + " </dev/null";
    const CommandResult r = RunCommand(command);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--sweep"), std::string::npos) << r.err;
  }
}

TEST(Sweep, ThePanelMarksTheKInForceOrSaysWhyNot) {
  const std::vector<views::SweepPoint> done = views::ComputeSweep({0.1, 1, 10});
  const auto count = [&](double K, std::uint8_t color) {
    std::vector<std::uint8_t> pixels(320 * 160);
    views::DrawSweep({pixels.data(), 320, 160}, done, 3, {K, K > 0, K > 0 ? views::ComputeSweepPoint(K).period : 0});
    int n = 0;
    for (const std::uint8_t p : pixels) n += p == color;
    return n;
  };
  EXPECT_GT(count(2, views::kPanelNow), 30) << "the K in force, dotted";
  EXPECT_GT(count(2, views::kPanelOrbit), 8) << "the plotted period, a cross";
  EXPECT_EQ(count(-1, views::kPanelNow), 0);
  EXPECT_GT(count(2, views::kLawSmall), 20);
  EXPECT_GT(count(2, views::kLawLarge), 20);
}

// scripts/sweep.sh runs every K with every tolerance as a job under GNU parallel and collects
// their cycles files: one header, then each job's lines in the order of the grid.
TEST(Sweep, TheGridScriptCollectsEveryJobsCycles) {
#ifdef VDP_EMULATED
  GTEST_SKIP() << "the jobs start the program without the emulator";
#else
  if (RunCommand("command -v parallel").status != 0) GTEST_SKIP() << "GNU parallel is not installed";
  const std::string out = TempPath("grid.csv").string();
  const CommandResult run = RunCommand(std::string(VDP_SCRIPTS_DIR) + "/sweep.sh --k 1,3 --tolerances 0.001,0.0001 " +
                                       "--steps 100000 --jobs 2 --vdp-script " + VDP_SCRIPT_EXE + " -o " + out);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(ReadFile(out));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("orbit,K,EpsilonX,EpsilonY,", 0), 0u) << line;
  std::vector<std::pair<double, double> > jobs;  // (K, EpsilonX) in the order met
  int rows = 0;
  while (std::getline(lines, line)) {
    ++rows;
    EXPECT_NE(line.rfind("orbit,", 0), 0u) << "a second header";
    std::istringstream fields(line);
    std::string orbit, k, e;
    std::getline(fields, orbit, ',');
    std::getline(fields, k, ',');
    std::getline(fields, e, ',');
    const std::pair<double, double> job{std::stod(k), std::stod(e)};
    if (jobs.empty() || jobs.back() != job) jobs.push_back(job);
  }
  EXPECT_GT(rows, 8);
  const std::vector<std::pair<double, double> > grid = {{1, 0.001}, {1, 0.0001}, {3, 0.001}, {3, 0.0001}};
  ASSERT_EQ(jobs.size(), grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i) {
    EXPECT_DOUBLE_EQ(jobs[i].first, grid[i].first);
    EXPECT_NEAR(jobs[i].second, grid[i].second, 1e-15);
  }
  EXPECT_NE(RunCommand(std::string(VDP_SCRIPTS_DIR) + "/sweep.sh --k 1e-3 --vdp-script " + VDP_SCRIPT_EXE).status, 0)
      << "a value the entry field cannot type";
#endif
}

}  // namespace
