// The cycle instruments: the section crossing, the cycles of the plotted orbit, the true cycle
// and vdp-script's --cycles file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>

#include "model/observer.h"
#include "harness.h"
#include "instruments/cycles.h"
#include "instruments/reference_cycle.h"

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

TEST(ReferenceCycle, ComputedInTheBackgroundThenCached) {
  const Real K = 3.25L;
  auto peek = instruments::PeekReferenceCycle(K);
  const auto waited = instruments::ReferenceCycleFor(K);
  EXPECT_TRUE(waited.exists);
  peek = instruments::PeekReferenceCycle(K);
  ASSERT_TRUE(peek.has_value());
  EXPECT_EQ(peek->period, waited.period);
  // Without a cycle the answer is there at once.
  EXPECT_TRUE(instruments::PeekReferenceCycle(-2).has_value());
}

std::filesystem::path TempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("vdp-instruments-" + std::to_string(getpid()) + "-" + name);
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
      "printf 'run 1\\ntype kk5\\nkey Enter\\nkey Esc\\nrun 150000\\nmouse 1 5 5\\nmouse 0 5 5\\nmouse 1 400 200\\nmouse 0 400 200\\nrun 150000\\n"
      "type kk-1\\nkey Enter\\nkey Esc\\nrun 3000\\n' | " VDP_SCRIPT_EXE " --cycles " +
      csv.string());
  ASSERT_EQ(result.status, 0) << result.err;
  const auto rows = ReadCsv(csv);
  ASSERT_GE(rows.size(), 10u);
  EXPECT_EQ(rows[0].size(), 13u);
  std::string header;
  for (const auto& f : rows[0]) header += f + ",";
  EXPECT_EQ(header, "orbit,K,EpsilonX,EpsilonY,cycle,t,x,period,y_min,y_max,steps,reference_period,reference_amplitude,");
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

}  // namespace
