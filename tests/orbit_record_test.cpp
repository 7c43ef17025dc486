// The saved orbit: the plotted points since the last start as the trace gives them, the true
// columns beside them, and a memory that stays bounded over a long run.
#include "instruments/orbit_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "model/observer.h"
#include "model/state.h"
#include "model/true_orbit.h"

namespace {

using instruments::OrbitRecord;

std::vector<std::string> CsvLines(const OrbitRecord& record, bool withTrue) {
  std::FILE* file = std::tmpfile();
  EXPECT_TRUE(record.WriteCsv(file, withTrue));
  std::rewind(file);
  std::vector<std::string> lines;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, file)) lines.emplace_back(buffer, std::strlen(buffer) - 1);
  std::fclose(file);
  return lines;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

// The instruments and the record on their clock, as the strip host has them.
struct Recorded final : Observer {
  instruments::CycleInstruments live;
  OrbitRecord record;
  void Restart(const ProgramState& s) override {
    live.Restart(s);
    record.Restart(s);
  }
  void Step(const ProgramState& s) override {
    live.Step(s);
    record.Step(s, live);
  }
};

std::string Printed(Real value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.20Le", HostLongDouble(value));
  return text;
}

TEST(OrbitRecord, KeepsThePlottedOrbitSinceItsLastStartAsTheTraceGivesIt) {
  Recorded recorded;
  const OrbitRecord& record = recorded.record;
  AttachObserver(&recorded);
  const RunResult run = RunVdp("run 200\ntype kk5\nkey Enter\ntype x1\nkey Enter\nkey Esc\nrun 400");
  DetachObserver(&recorded);
  // The steps after the last restart, and the restart.
  std::vector<TracePoint> steps;
  TracePoint start{};
  for (const TracePoint& p : run.trace) {
    if (p.restart) {
      start = p;
      steps.clear();
    } else {
      steps.push_back(p);
    }
  }
  const std::vector<std::string> lines = CsvLines(record, true);
  ASSERT_EQ(lines.size(), 2 + steps.size());
  EXPECT_EQ(lines[0], "t,x,y,true_x,true_y");
  EXPECT_EQ(lines[1], Printed(0) + "," + Printed(start.x) + "," + Printed(start.y) + ",1,0");
  // t is the strip's: the sum of the steps, made as the cycle instruments make it.
  Real t = 0;
  instruments::TrueOrbit truth(5, 1, 0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    t += steps[i].step;
    const std::vector<std::string> f = Split(lines[i + 2]);
    ASSERT_EQ(f.size(), 5u) << i;
    EXPECT_NEAR(std::stod(f[0]) / static_cast<double>(t), 1, 1e-15) << i;
    EXPECT_EQ(f[1], Printed(steps[i].x)) << i;
    EXPECT_EQ(f[2], Printed(steps[i].y)) << i;
    double x = 0, y = 0;
    ASSERT_TRUE(truth.At(std::stod(f[0]), x, y));
    EXPECT_NEAR(std::stod(f[3]), x, 1e-12) << i;
    EXPECT_NEAR(std::stod(f[4]), y, 1e-12) << i;
  }
  EXPECT_EQ(CsvLines(record, false)[0], "t,x,y");
  EXPECT_EQ(Split(CsvLines(record, false)[2]).size(), 3u);
}

TEST(OrbitRecord, StaysBoundedAndEvenlySpacedOverALongRun) {
  Recorded recorded;
  const OrbitRecord& record = recorded.record;
  ProgramState s{};
  s.K = 2;
  recorded.Restart(s);
  s.Step = 1;
  const std::uint64_t steps = 5 * OrbitRecord::kCapacity + 12345;
  for (std::uint64_t i = 1; i <= steps; ++i) {
    s.X = static_cast<Real>(i);
    recorded.Step(s);
  }
  const auto& points = record.Points();
  EXPECT_LE(points.size(), OrbitRecord::kCapacity);
  EXPECT_GT(points.size(), OrbitRecord::kCapacity / 2);
  EXPECT_EQ(record.Stride(), 8u);  // full at 1, 2 and 4 times the capacity
  // The start, then every stride-th step: t (and here x) is the step's count.
  const auto t = [&](std::size_t i) { return instruments::CycleInstruments::TimeOf(points[i].t); };
  EXPECT_EQ(t(0), 0);
  for (std::size_t i = 1; i < points.size(); ++i) {
    ASSERT_EQ(t(i), static_cast<Real>(i * record.Stride())) << i;
    ASSERT_EQ(points[i].x, BitsOf(t(i))) << i;
  }
  EXPECT_LT(static_cast<Real>(steps) - t(points.size() - 1), static_cast<Real>(record.Stride()));
}

TEST(OrbitRecord, TrueColumnsEndEmptyWhereTheSolverCannotFollow) {
  Recorded recorded;
  const OrbitRecord& record = recorded.record;
  AttachObserver(&recorded);
  RunVdp("type kk0\nkey Enter\ntype x999999.5\nkey Enter\ntype y1000\nkey Enter\nkey Esc\nrun 200000");
  DetachObserver(&recorded);
  const std::vector<std::string> lines = CsvLines(record, true);
  ASSERT_GT(lines.size(), 3u);
  EXPECT_NE(Split(lines[2])[3], "");
  EXPECT_EQ(lines.back().substr(lines.back().size() - 2), ",,");
}

}  // namespace
