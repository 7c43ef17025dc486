// The cycle instruments: the section crossing, the cycles of the plotted orbit, the true cycle
// and vdp-script's --cycles file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "harness.h"
#include "instruments/cycles.h"
#include "instruments/cycles_csv.h"
#include "instruments/reference_cycle.h"
#include "instruments/strip.h"
#include "model/observer.h"
#include "model/state.h"
#include "platform/font.h"

namespace {

using instruments::Crossing;
using instruments::CycleInstruments;

void Collect(const Crossing& c, void* crossings) { static_cast<std::vector<Crossing>*>(crossings)->push_back(c); }

TEST(CycleInstruments, CrossingsOfTheCircleAreInterpolatedNotSnappedToAPoint) {
  // K = 0: x = sin t, y = cos t from (0, 1); downward crossings at t = π/2 + 2πn, where x = 1.
  // Exact points on uneven steps of about 0.1: a nearer point would be up to 0.05 off, the
  // cubic Hermite interpolant is off by about h⁴/400.
  std::vector<Crossing> crossings;
  CycleInstruments meter;
  meter.onCrossing = Collect;
  meter.context = &crossings;
  ProgramState s{};
  s.K = 0;
  s.X0 = s.X = 0;
  s.Y0 = s.Y = 1;
  meter.Restart(s);
  Real t = 0;
  for (int i = 0; i < 300; ++i) {
    s.Step = 0.07L + 0.06L * ((i * 7) % 5) / 4;
    t += s.Step;
    s.X = std::sin(HostLongDouble(t));
    s.Y = std::cos(HostLongDouble(t));
    meter.Step(s);
  }
  ASSERT_EQ(crossings.size(), 5u);
  const Real pi = std::numbers::pi_v<long double>;
  for (std::size_t n = 0; n < crossings.size(); ++n) {
    const Crossing& c = crossings[n];
    EXPECT_EQ(c.orbit, 1u);
    EXPECT_EQ(c.cycle, n + 1);
    EXPECT_NEAR(static_cast<double>(c.t), static_cast<double>(pi / 2 + 2 * pi * n), 1e-6) << n;
    EXPECT_NEAR(static_cast<double>(c.x), 1, 1e-6) << n;
    EXPECT_EQ(c.complete, n > 0);
    if (n == 0) continue;
    EXPECT_NEAR(static_cast<double>(c.last.period), 2 * std::numbers::pi, 2e-6);
    EXPECT_NEAR(static_cast<double>(c.last.yMax), 1, 2e-3);
    EXPECT_NEAR(static_cast<double>(c.last.yMin), -1, 2e-3);
    EXPECT_EQ(c.last.stepMin, 0.07L);
    EXPECT_EQ(c.last.stepMax, 0.13L);
    EXPECT_NEAR(static_cast<double>(c.last.steps), 2 * std::numbers::pi / 0.1, 2);
  }
  // A restart begins a new orbit from t = 0.
  meter.Restart(s);
  EXPECT_EQ(meter.Orbit(), 2u);
  EXPECT_EQ(meter.Cycles(), 0u);
  EXPECT_EQ(meter.Time(), 0);
}

TEST(CycleInstruments, ChatterAboutASlowBranchEndsNoCycle) {
  // Once round the unit circle (K = 0), then y flipping sign every step at x = 1.86 as the
  // explicit scheme does about the slow branch at large K, then the same at x = -1.86, then
  // round again: only the crossings after a visit to x < 0 count.
  std::vector<Crossing> crossings;
  CycleInstruments meter;
  meter.onCrossing = Collect;
  meter.context = &crossings;
  ProgramState s{};
  s.K = 0;
  s.X = 0;
  s.Y = 1;
  s.Step = 0.125L;
  meter.Restart(s);
  Real t = 0;
  auto circle = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      t += s.Step;
      s.X = std::sin(HostLongDouble(t));
      s.Y = std::cos(HostLongDouble(t));
      meter.Step(s);
    }
  };
  auto chatter = [&](Real x, int steps) {
    for (int i = 0; i < steps; ++i) {
      s.X = x;
      s.Y = (i % 2 ? -1 : 1) * 0.01L;
      meter.Step(s);
    }
  };
  circle(70);  // crossings near t = π/2 and 2π + π/2
  ASSERT_EQ(crossings.size(), 2u);
  chatter(1.86L, 400);
  EXPECT_EQ(crossings.size(), 2u);
  EXPECT_EQ(meter.Since(), crossings.back().t);
  EXPECT_EQ(meter.Open().xMax, 1.86L);
  EXPECT_GT(meter.Open().xMin, 0);
  chatter(-1.86L, 400);  // crosses downward at x < 0 only
  EXPECT_EQ(crossings.size(), 2u);
  chatter(1.86L, 400);  // has been at x < 0: the first crossing here counts
  ASSERT_EQ(crossings.size(), 3u);
  EXPECT_NEAR(static_cast<double>(crossings[2].x), 1.86, 1e-3);
  EXPECT_EQ(crossings[2].last.xMin, -1.86L);
}

TEST(CycleInstruments, PlottedPeriodForK2AgreesWithTheTraceAndIsAFewE4TooLong) {
  std::vector<Crossing> crossings;
  CycleInstruments meter;
  meter.onCrossing = Collect;
  meter.context = &crossings;
  AttachObserver(&meter);
  const RunResult run = RunVdp("run 300000");
  DetachObserver(&meter);
  ASSERT_GE(crossings.size(), 12u);
  const std::size_t first = 3, last = crossings.size() - 1;  // past the transient from (0, 0)
  const double mean = static_cast<double>((crossings[last].t - crossings[first].t) / (last - first));

  // The same from the trace alone: t summed over the steps, crossings by straight lines.
  std::vector<double> times;
  double t = 0, xPrev = 0, yPrev = 0;
  for (const TracePoint& p : run.Steps()) {
    const double step = static_cast<double>(p.step), y = static_cast<double>(p.y);
    t += step;
    if (yPrev > 0 && y <= 0) times.push_back(t - step * y / (y - yPrev));
    xPrev = static_cast<double>(p.x);
    yPrev = y;
  }
  (void)xPrev;
  ASSERT_EQ(times.size(), crossings.size());
  const double traceMean = (times[last] - times[first]) / static_cast<double>(last - first);
  EXPECT_NEAR(mean, traceMean, 1e-5 * mean);

  const double reference = instruments::ReferenceCycleFor(2).period;
  EXPECT_GT((mean - reference) / reference, 2e-4);
  EXPECT_LT((mean - reference) / reference, 6e-4);
}

TEST(ReferenceCycle, MatchesPublishedPeriodsAndAmplitudes) {
  struct Row {
    double K, period, amplitude;
  };
  for (const Row& row : {Row{1, 6.66328686, 2.00861986}, Row{2, 7.62987448, 2.01989138},
                         Row{10, 19.0783696, 2.01428536}, Row{5, 11.6122307, 2.02150806}}) {
    const auto cycle = instruments::ReferenceCycleFor(row.K);
    ASSERT_TRUE(cycle.exists) << row.K;
    // The published values have 9 digits: within half a unit of their last digit.
    EXPECT_NEAR(cycle.period, row.period, 5.1e-9 * row.period) << row.K;
    EXPECT_NEAR(cycle.amplitude, row.amplitude, 5.1e-9 * row.amplitude) << row.K;
  }
  // Shape at both ends: the small-K series and the large-K law.
  EXPECT_NEAR(instruments::ReferenceCycleFor(0.05L).period, 2 * std::numbers::pi * (1 + 0.05 * 0.05 / 16), 1e-5);
  EXPECT_NEAR(instruments::ReferenceCycleFor(100).period / 100, 3 - 2 * std::numbers::ln2, 0.03);
  for (Real K : {Real(0.0L), Real(-1.0L), Real(100.5L), std::numeric_limits<Real>::quiet_NaN()}) {
    const auto cycle = instruments::ReferenceCycleFor(K);
    EXPECT_FALSE(cycle.exists) << HostLongDouble(K);
    EXPECT_FALSE(cycle.absent.empty()) << HostLongDouble(K);
  }
}

TEST(ReferenceCycle, TenSignificantDigitsDownToTheSmallestK) {
  // For small K: A = 2 + K²/96 + O(K⁴), T = 2π(1 + K²/16 + O(K⁴)); the O(K⁴) terms stay
  // below 2e-11 here.
  for (double K : {1e-11, 1e-10, 1e-9, 1e-6, 1e-3, 1e-2}) {
    const auto cycle = instruments::ReferenceCycleFor(K);
    ASSERT_TRUE(cycle.exists) << K;
    EXPECT_NEAR(cycle.amplitude, 2 + K * K / 96, 1e-10) << K;
    EXPECT_NEAR(cycle.period, 2 * std::numbers::pi * (1 + K * K / 16), 3e-10) << K;
  }
}

TEST(ReferenceCycle, TheSameDoublesOnEveryBuild) {
  // Only correctly rounded operations go into the result, so every build (any processor, any
  // C library, the software Real or not) must give exactly these bits.
  struct Row {
    double K, period, amplitude;
  };
  for (const Row& row :
       {Row{0.5, 0x1.985cfe09bfc0ap+2, 0x1.00518645f3db4p+1}, Row{5, 0x1.739764c4eec97p+3, 0x1.02c0c6b281576p+1},
        Row{100, 0x1.45ac94950c0b6p+7, 0x1.002b35e643caap+1}}) {
    const auto cycle = instruments::ReferenceCycleFor(row.K);
    EXPECT_EQ(cycle.period, row.period) << row.K;
    EXPECT_EQ(cycle.amplitude, row.amplitude) << row.K;
  }
}

TEST(ReferenceCycle, PointsGoOnceRoundCloselySpaced) {
  for (double K : {0.5, 5.0, 100.0}) {
    const auto cycle = instruments::ReferenceCycleFor(K);
    ASSERT_TRUE(cycle.points) << K;
    const auto& points = *cycle.points;
    ASSERT_GT(points.size(), 1000u) << K;
    EXPECT_LT(points.size(), 10000u) << K;
    EXPECT_EQ(points.front().y, 0) << K;
    EXPECT_EQ(points.back().y, 0) << K;
    EXPECT_NEAR(points.front().x, cycle.amplitude, 1e-12) << K;
    EXPECT_NEAR(points.back().x, cycle.amplitude, 1e-12) << K;
    double xMin = 0, xMax = 0, yMax = 0;
    for (const auto& p : points) {
      xMin = std::min(xMin, p.x);
      xMax = std::max(xMax, p.x);
      yMax = std::max(yMax, std::fabs(p.y));
    }
    // The amplitude is the largest x; the cycle is symmetric about the origin.
    EXPECT_NEAR(xMax, cycle.amplitude, 1e-9) << K;
    EXPECT_NEAR(xMin, -cycle.amplitude, 1e-3) << K;
    // No gap over 1/300 of the extent in x and in y.
    for (std::size_t i = 1; i < points.size(); ++i) {
      const double dx = (points[i].x - points[i - 1].x) / xMax, dy = (points[i].y - points[i - 1].y) / yMax;
      ASSERT_LT(std::sqrt(dx * dx + dy * dy), 1.0 / 300) << K << " " << i;
    }
  }
}

int ThreadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

TEST(ReferenceCycle, OneWorkerAndTheLatestKWins) {
  if (ThreadsOfThisProcess() < 0) GTEST_SKIP() << "no /proc/self/status";
  instruments::RequestReferenceCycle(7.125L);  // the worker is running from here on
  const int threads = ThreadsOfThisProcess();
  // A K typed over and over: each request replaces the one before that was not started.
  Real K = 0;
  for (int i = 0; i < 300; ++i) {
    K = 20 + i / 16.0L;
    instruments::RequestReferenceCycle(K);
  }
  EXPECT_EQ(ThreadsOfThisProcess(), threads);
  // The last one comes soon (two computations at most ahead of it, not 300).
  std::optional<instruments::ReferenceCycle> last;
  for (int i = 0; i < 600 && !(last = instruments::RequestReferenceCycle(K)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(last.has_value());
  EXPECT_TRUE(last->exists);
  EXPECT_EQ(last->period, instruments::ReferenceCycleFor(K).period);
}

TEST(ReferenceCycleDeathTest, WithoutThreadsUnavailableOrOnTheCallersThread) {
  if (ThreadsOfThisProcess() < 0) GTEST_SKIP() << "no /proc/self/status";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves address space of its own";
#endif
#ifdef VDP_EMULATED
  GTEST_SKIP() << "a fresh process of the tests cannot be started under the emulator";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no worker started yet
  EXPECT_EXIT(
      {
        // No room left for a thread's stack: starting the worker fails.
        long size = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
          if (line.rfind("VmSize:", 0) == 0) size = std::stol(line.substr(7)) * 1024;
        }
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        const rlim_t before = limit.rlim_cur;
        limit.rlim_cur = static_cast<rlim_t>(size + (1 << 20));
        setrlimit(RLIMIT_AS, &limit);
        const auto peeked = instruments::RequestReferenceCycle(2.5L);
        const bool unavailable = peeked && !peeked->exists && peeked->absent.find("unavailable") == 0;
        // With the room back the value still comes, on this thread.
        limit.rlim_cur = before;
        setrlimit(RLIMIT_AS, &limit);
        const auto waited = instruments::ReferenceCycleFor(2.5L);
        std::exit(unavailable && waited.exists ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ReferenceCycle, ComputedInTheBackgroundThenCached) {
  const Real K = 3.25L;
  auto peek = instruments::RequestReferenceCycle(K);
  const auto waited = instruments::ReferenceCycleFor(K);
  EXPECT_TRUE(waited.exists);
  peek = instruments::RequestReferenceCycle(K);
  ASSERT_TRUE(peek.has_value());
  EXPECT_EQ(peek->period, waited.period);
  // Without a cycle the answer is there at once.
  EXPECT_TRUE(instruments::RequestReferenceCycle(-2).has_value());
}

std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream fieldsIn(line);
    for (std::string field; std::getline(fieldsIn, field, ',');) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.push_back("");
    rows.push_back(fields);
  }
  return rows;
}

TEST(VdpScriptCycles, OneLinePerCrossingWithTheTrueCycleBeside) {
  const auto csv = TempPath("c.csv");
  // K = 5, a new orbit from a pick, then K = -1 (no attracting cycle).
  const CommandResult result = RunCommand(
      "printf 'run 1\\ntype kk5\\nkey Enter\\nkey Esc\\nrun 150000\\nmouse 1 5 5\\nmouse 0 5 5\\nmouse 1 400 "
      "200\\nmouse 0 400 200\\nrun 150000\\n"
      "type kk-1\\nkey Enter\\nkey Esc\\nrun 3000\\n' | " VDP_SCRIPT_EXE " --cycles " +
      csv.string());
  ASSERT_EQ(result.status, 0) << result.err;
  const auto rows = ReadCsv(csv);
  ASSERT_GE(rows.size(), 10u);
  EXPECT_EQ(rows[0].size(), 13u);
  std::string header;
  for (const auto& f : rows[0]) header += f + ",";
  EXPECT_EQ(header,
            "orbit,K,EpsilonX,EpsilonY,cycle,t,x,period,y_min,y_max,steps,reference_period,reference_amplitude,");
  std::map<std::string, int> cyclesPerOrbit;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& r = rows[i];
    ASSERT_EQ(r.size(), 13u) << i;
    const int cycle = std::stoi(r[4]);
    EXPECT_EQ(cycle, ++cyclesPerOrbit[r[0]]) << i;
    EXPECT_EQ(r[7].empty(), cycle == 1) << i;
    EXPECT_EQ(r[10].empty(), cycle == 1) << i;
    if (r[0] == "2" || r[0] == "3") {
      EXPECT_EQ(r[1], "5.00000000000000000000e+00");
      EXPECT_NEAR(std::stod(r[11]), 11.6122307, 1e-7);
      if (cycle > 3) {
        EXPECT_NEAR(std::stod(r[7]) / std::stod(r[11]), 1.0185, 0.002) << i;
      }
    } else {
      EXPECT_EQ(r[0], "4") << i;
      EXPECT_EQ(r[11], "");
      EXPECT_EQ(r[12], "");
    }
  }
  EXPECT_EQ(cyclesPerOrbit.count("1"), 0u);  // one step at K = 2 crosses nothing
  EXPECT_GT(cyclesPerOrbit["2"], 8);
  EXPECT_GT(cyclesPerOrbit["3"], 8);
  EXPECT_GE(cyclesPerOrbit["4"], 1);
  std::filesystem::remove(csv);
}

TEST(VdpScriptCycles, AFailedWriteIsAnError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const CommandResult result = RunCommand("echo 'run 200000' | " VDP_SCRIPT_EXE " --cycles /dev/full");
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("cannot write /dev/full"), std::string::npos) << result.err;
}

// The text of a strip line, read back from its pixels glyph by glyph.
std::string StripLine(const CycleInstruments& live, int line) {
  std::vector<std::uint8_t> pixels(strip::kWidth * strip::kHeight);
  strip::Render(pixels.data(), live, {state.K, state.Sx, state.Sy}, {}, {});
  return StripText(pixels, line);
}

// The plotted time and the last time the orbit was at x < 0, and the x range late in the run.
class Turns final : public Observer {
 public:
  void Restart(const ProgramState&) override { t = lastLeft = 0; }
  void Step(const ProgramState& s) override {
    t += s.Step;
    if (s.X < 0) lastLeft = t;
    if (t > 10000) {
      lateMin = std::min(lateMin, s.X);
      lateMax = std::max(lateMax, s.X);
    }
  }
  Real t = 0, lastLeft = 0, lateMin = 100, lateMax = -100;
};

TEST(VdpScriptCycles, AFrozenOrbitAtK50CountsNoCycles) {
  // With the default tolerances the orbit at K = 50 stops going round early and comes to
  // rest near x = 1.86, the scheme chattering about the slow branch.
  const auto csvPath = TempPath("k50.csv");
  std::FILE* file = std::fopen(csvPath.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::vector<Crossing> crossings;
  {
    instruments::CyclesCsv csv(file);
    CycleInstruments live;
    live.onCrossing = Collect;
    live.context = &crossings;
    Turns turns;
    AttachObserver(csv.observer());
    AttachObserver(&live);
    AttachObserver(&turns);
    RunVdp("type kk50\nkey Enter\nkey Esc\nrun 1500000");
    DetachObserver(&turns);
    DetachObserver(&live);
    DetachObserver(csv.observer());
    ASSERT_TRUE(csv.Flush());
    std::fclose(file);

    ASSERT_GT(turns.t, 20000);
    EXPECT_GT(turns.lateMin, 1.8L);
    EXPECT_LT(turns.lateMax, 1.9L);
    // No crossing counted after the first that follows the last visit to x < 0.
    ASSERT_FALSE(crossings.empty());
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) EXPECT_LT(crossings[i].t, turns.lastLeft) << i;
    EXPECT_LT(crossings.back().t, turns.lastLeft + 100);
    EXPECT_EQ(live.Cycles(), crossings.size());

    instruments::ReferenceCycleFor(50);
    const std::string line = StripLine(live, 0);
    char since[32];
    std::snprintf(since, sizeof since, "%.6g", static_cast<double>(crossings.back().t));
    EXPECT_NE(line.find("cycles " + std::to_string(crossings.size()) + "  not gone round since t " + since + " x 1.8"),
              std::string::npos)
        << line;
    const std::string reference = StripLine(live, 1);
    EXPECT_NE(reference.find("true cycle (K 50): T 82.50833389"), std::string::npos) << reference;
    EXPECT_EQ(reference.find("off by"), std::string::npos) << reference;
  }
  // The file holds the same crossings and no others.
  const auto rows = ReadCsv(csvPath);
  ASSERT_EQ(rows.size(), crossings.size() + 1);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(std::stoull(rows[i][4]), crossings[i - 1].cycle);
  std::filesystem::remove(csvPath);
}

TEST(VdpScriptCycles, K20AndK30AgreeWithTheirTrace) {
  // Where the orbit goes round, the cycles match an analysis of the run's trace by another
  // section: the rightward crossings of x = 0, found by straight lines in double.
  for (const char* K : {"20", "30"}) {
    const auto csv = TempPath(std::string("k") + K + ".csv"), trace = TempPath(std::string("k") + K + ".trace");
    const CommandResult result = RunCommand(std::string("printf 'type kk") + K +
                                            "\\nkey Enter\\nkey Esc\\nrun 1000000\\n' | " VDP_SCRIPT_EXE " --cycles " +
                                            csv.string() + " --trace " + trace.string());
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<double> sections;
    {
      std::ifstream in(trace);
      double t = 0, xPrev = 0;
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("restart", 0) == 0) {
          sections.clear();
          t = 0;
          xPrev = std::strtod(line.c_str() + 8, nullptr);
          continue;
        }
        char* end = nullptr;
        const double x = std::strtod(line.c_str(), &end);
        std::strtod(end, &end);
        const double step = std::strtod(end, nullptr);
        t += step;
        if (xPrev < 0 && x >= 0) sections.push_back(t - step * x / (x - xPrev));
        xPrev = x;
      }
    }
    std::vector<double> ends;
    for (const auto& row : ReadCsv(csv)) {
      if (row[0] == "2") ends.push_back(std::stod(row[5]));
    }
    std::filesystem::remove(csv);
    std::filesystem::remove(trace);
    ASSERT_GT(ends.size(), 20u) << K;
    EXPECT_LE(std::abs(static_cast<long>(ends.size()) - static_cast<long>(sections.size())), 1) << K;
    auto lastHalfMean = [](const std::vector<double>& t) {
      const std::size_t half = t.size() / 2;
      return (t.back() - t[half]) / static_cast<double>(t.size() - 1 - half);
    };
    // The plotted periods vary by about 1 % from cycle to cycle, and the two sections lie at
    // different phases of it: over a dozen cycles the means agree to a few 1e-4.
    EXPECT_NEAR(lastHalfMean(ends), lastHalfMean(sections), 1e-3 * lastHalfMean(ends)) << K;
  }
}

TEST(VdpScriptCycles, TheTrueCycleDoesNotDependOnTheCLibrarysFmaCode) {
  // glibc picks other versions of its functions on processors with FMA; with them turned off
  // the file must not change by one byte (small K, middle K, K = 50).
  const auto plain = TempPath("plain.csv"), noFma = TempPath("nofma.csv");
  const std::string script =
      "printf 'type kk0.5\\nkey Enter\\nkey Esc\\nrun 20000\\ntype kk5\\nkey Enter\\nkey Esc\\nrun 20000\\n"
      "type kk50\\nkey Enter\\nkey Esc\\nrun 20000\\n' | ";
  ASSERT_EQ(RunCommand(script + VDP_SCRIPT_EXE " --cycles " + plain.string()).status, 0);
  ASSERT_EQ(
      RunCommand(script + "GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA " VDP_SCRIPT_EXE " --cycles " + noFma.string()).status,
      0);
  std::ifstream a(plain), b(noFma);
  const std::string first((std::istreambuf_iterator<char>(a)), {}), second((std::istreambuf_iterator<char>(b)), {});
  std::set<std::string> Ks;
  for (const auto& row : ReadCsv(plain)) {
    if (row.size() > 12 && !row[11].empty()) Ks.insert(row[1]);
  }
  EXPECT_EQ(Ks.size(), 3u);
  EXPECT_EQ(first, second);
  std::filesystem::remove(plain);
  std::filesystem::remove(noFma);
}

}  // namespace
