// Extreme values typed into the entry field: the program keeps reading input after every
// accepted step, plots nothing it cannot map, and draws normally again after sane values.
#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"

namespace {

// Opens the menu, enters each "key value" pair, closes it.
std::string Menu(const std::vector<std::pair<char, std::string>>& entries) {
  std::string script = "type m\n";
  for (const auto& [key, value] : entries) {
    script += std::string("type ") + key + "\ntype " + value + "\nkey Enter\n";
  }
  return script + "key Esc\n";
}

const std::vector<std::pair<char, std::string>> kSane = {{'k', "2"},  {'x', "0"},      {'y', "0"},     {'s', "120"},
                                                         {'z', "45"}, {'e', "0.0005"}, {'w', "0.0005"}};

struct Segment {
  std::vector<TracePoint> points;
};

// The trajectories between restarts.
std::vector<Segment> Segments(const RunResult& run) {
  std::vector<Segment> segments;
  for (const TracePoint& p : run.trace) {
    if (p.restart) {
      segments.emplace_back();
    } else if (!segments.empty()) {
      segments.back().points.push_back(p);
    }
  }
  return segments;
}

}  // namespace

TEST(HostileNumbers, TheProgramStaysResponsiveAndRecovers) {
  struct Row {
    const char* what;
    std::vector<std::pair<char, std::string>> entries;
  };
  const Row rows[] = {
      {"13-digit K", {{'k', "9999999999999"}, {'x', "1"}}},
      {"tiny scales", {{'s', "0.00000000001"}, {'z', "0.00000000001"}}},
      {"zero tolerances", {{'e', "0"}, {'w', "0"}, {'x', "1"}, {'y', "1"}}},
      {"negative tolerances", {{'e', "-1"}, {'w', "-.5"}}},
      {"huge start point", {{'x', "9999999999999"}, {'y', "-9999999999999"}}},
      {"huge K and start", {{'k', "-9999999999999"}, {'x', "999999"}, {'y', "999999"}}},
  };
  for (const Row& row : rows) {
    // 50 passes with the hostile values, then a key: it must be read in the 50th pass.
    const std::string script = "run 10\n" + Menu(row.entries) + "run 50\n" + Menu(kSane) + "run 3000\n";
    const RunResult run = RunVdp(script);
    ASSERT_TRUE(run.scriptEnded) << row.what;
    const auto segments = Segments(run);
    ASSERT_EQ(segments.size(), 3u) << row.what;
    EXPECT_EQ(segments[1].points.size(), 50u) << row.what;
    for (const TracePoint& p : run.Steps()) {
      ASSERT_TRUE(std::isfinite(HostLongDouble(p.step)) && p.step > 0) << row.what;
    }
    // Back on sane values, the trajectory from the origin is drawn again, all of it on screen.
    const auto& again = segments[2].points;
    ASSERT_EQ(again.size(), 3001u);
    int shown = 0;
    for (const TracePoint& p : again) {
      const long column = 320 + NearestInt64(120 * p.x), line = 240 - NearestInt64(45 * p.y);
      ASSERT_TRUE(column >= 0 && column < 640 && line >= 0 && line < 480)
          << row.what << " " << static_cast<double>(p.x) << " " << static_cast<double>(p.y);
      shown += run.Pixel(static_cast<int>(column), static_cast<int>(line)) == 12;
    }
    EXPECT_EQ(shown, 3001) << row.what;
    EXPECT_TRUE(std::isfinite(HostLongDouble(again.back().x)) && fabs(again.back().x) < 3) << row.what;
  }
}

TEST(HostileNumbers, PointsFarOffTheScreenAreNeverPlotted) {
  // Huge K, start and tolerances: the point lies some 10^15 pixels away and must leave no
  // pixel behind (a 16- or 32-bit wrap of its column or row would put one on the screen).
  const std::string huge = "9999999999999";
  const RunResult run = RunVdp("run 10\n" + Menu({{'k', huge}, {'x', huge}, {'e', huge}, {'w', huge}}) + "run 200\n");
  const auto segments = Segments(run);
  ASSERT_EQ(segments.size(), 2u);
  ASSERT_EQ(segments[1].points.size(), 201u);
  // The only light-red pixels are those of the first 11 points near the origin.
  const RunResult before = RunVdp("run 10\n");
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (run.Pixel(x, y) == 12) {
        ASSERT_EQ(before.Pixel(x, y), 12) << x << "," << y;
      }
    }
  }
}
