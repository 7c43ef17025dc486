// Background jobs: the true cycle's answer as doubles and back, the tickets that route answers
// to their jobs, and the schedules of the true cycle and of the sweep's K's over a runner (the
// page's worker) that answers when the test says, or breaks.
#include "model/jobs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "instruments/cycle_jobs.h"
#include "instruments/true_orbit_jobs.h"
#include "model/reference_solver.h"
#include "views/sweep.h"

namespace {

// A runner that keeps what it was handed and answers when the test says.
struct FakeRunner {
  struct Job {
    std::uint32_t id;
    jobs::Kind kind;
    std::vector<double> params;
  };
  std::vector<Job> posted;
  std::deque<std::pair<std::uint32_t, std::vector<double>>> answers;
  const char* broken = nullptr;

  static FakeRunner* current;
  static bool Post(std::uint32_t id, jobs::Kind kind, const double* params, std::size_t count) {
    if (current->broken) return false;
    current->posted.push_back({id, kind, std::vector<double>(params, params + count)});
    return true;
  }
  static std::uint32_t Take(std::vector<double>& answer) {
    if (current->answers.empty()) return 0;
    const std::uint32_t id = current->answers.front().first;
    answer = std::move(current->answers.front().second);
    current->answers.pop_front();
    return id;
  }
  static const char* Broken() { return current->broken; }
  static constexpr jobs::Runner kRunner{Post, Take, Broken};

  void Answer(std::size_t job, std::vector<double> answer) {
    answers.emplace_back(posted.at(job).id, std::move(answer));
  }
};
FakeRunner* FakeRunner::current = nullptr;

class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeRunner::current = &runner;
    jobs::Offer(&FakeRunner::kRunner);
  }
  void TearDown() override {
    jobs::Offer(nullptr);
    FakeRunner::current = nullptr;
  }
  FakeRunner runner;
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(TrueCycleJob, TheAnswerGivesBackTheCycleBitForBit) {
  const double K = 5;
  const double params[] = {K};
  const std::vector<double> answer = jobs::Run(static_cast<std::int32_t>(jobs::Kind::kTrueCycle), params, 1);
  const instruments::ReferenceCycle computed = instruments::ComputeReferenceCycle(K);
  const instruments::ReferenceCycle back = jobs::TrueCycleOf(answer);
  ASSERT_TRUE(back.exists);
  EXPECT_TRUE(SameBits(back.period, computed.period));
  EXPECT_TRUE(SameBits(back.amplitude, computed.amplitude));
  ASSERT_TRUE(back.points && computed.points);
  ASSERT_EQ(back.points->size(), computed.points->size());
  for (std::size_t i = 0; i < back.points->size(); ++i) {
    ASSERT_TRUE(SameBits((*back.points)[i].x, (*computed.points)[i].x)) << i;
    ASSERT_TRUE(SameBits((*back.points)[i].y, (*computed.points)[i].y)) << i;
  }
}

TEST(TrueCycleJob, NoNumbersForWhatItCannotAnswer) {
  const double two[] = {5, 6};
  EXPECT_TRUE(jobs::Run(static_cast<std::int32_t>(jobs::Kind::kTrueCycle), two, 2).empty());
  EXPECT_TRUE(jobs::Run(99, two, 1).empty());
  // No numbers, or a half point: the computation failed.
  for (const std::vector<double>& answer : {std::vector<double>{}, std::vector<double>{1, 2, 3}}) {
    const instruments::ReferenceCycle cycle = jobs::TrueCycleOf(answer);
    EXPECT_FALSE(cycle.exists);
    EXPECT_FALSE(cycle.absent.empty());
  }
}

TEST(SweepPointJob, TheSweepsDoublesOrNoneWithoutACycle) {
  for (const double K : {0.5, 5.0, 0.0, 200.0}) {
    const double params[] = {K};
    const std::vector<double> answer = jobs::Run(static_cast<std::int32_t>(jobs::Kind::kSweepPoint), params, 1);
    const views::SweepPoint point = views::ComputeSweepPoint(K);
    if (!point.exists) {
      EXPECT_TRUE(answer.empty()) << K;
      continue;
    }
    ASSERT_EQ(answer.size(), 2u) << K;
    EXPECT_TRUE(SameBits(answer[0], point.period)) << K;
    EXPECT_TRUE(SameBits(answer[1], point.amplitude)) << K;
  }
  const double two[] = {5, 6};
  EXPECT_TRUE(jobs::Run(static_cast<std::int32_t>(jobs::Kind::kSweepPoint), two, 2).empty());
}

// The true orbit's jobs carry on one orbit from job to job, with the values and the curve a
// follower here gives for the same times.
TEST(TrueOrbitJob, OneJobAfterAnotherAsTheFollowerHere) {
  const auto job = [](double number, double t) {
    const double params[] = {number, 5, 2, 0, 0.01, 0.01, t};
    jobs::OrbitProgress progress;
    EXPECT_TRUE(
        jobs::OrbitProgressOf(jobs::Run(static_cast<std::int32_t>(jobs::Kind::kTrueOrbit), params, 7), progress));
    return progress;
  };
  instruments::TrueOrbitFollower here;
  here.Restart(5, 2, 0, 0.01, 0.01);
  for (const double t : {3.0, 7.5}) {
    const jobs::OrbitProgress progress = job(1001, t);  // apart from the numbers of the orbits below
    here.Want(t, 0, 0);
    here.Wait();
    const instruments::TrueOrbitFollower::Status status = here.Latest();
    std::vector<instruments::OrbitSample> curve;
    here.TakeCurve(curve);
    EXPECT_TRUE(progress.known);
    EXPECT_TRUE(SameBits(progress.trueX, status.trueX)) << t;
    EXPECT_TRUE(SameBits(progress.trueY, status.trueY)) << t;
    ASSERT_EQ(progress.curve.size(), curve.size()) << t;
    ASSERT_FALSE(curve.empty());
    for (std::size_t i = 0; i < curve.size(); ++i) {
      ASSERT_TRUE(SameBits(progress.curve[i].t, curve[i].t) && SameBits(progress.curve[i].x, curve[i].x) &&
                  SameBits(progress.curve[i].y, curve[i].y))
          << t << " " << i;
    }
  }
  // A new number: the orbit afresh, its curve from the start.
  const jobs::OrbitProgress again = job(1002, 1);
  ASSERT_FALSE(again.curve.empty());
  EXPECT_EQ(again.curve.front().t, 0);
}

TEST(TrueOrbitJob, TheAnswerAndBackWithWhyAndNothingElse) {
  jobs::OrbitProgress lost;
  lost.reached = 4.5;
  lost.lost = true;
  lost.why = "|x| beyond 1e6";
  lost.curve = {{0, 1, 2}, {0.5, 3, 4}};
  jobs::OrbitProgress back;
  ASSERT_TRUE(jobs::OrbitProgressOf(jobs::OrbitProgressAnswer(lost), back));
  EXPECT_TRUE(back.lost && !back.known && !back.atRest);
  EXPECT_EQ(back.reached, 4.5);
  EXPECT_EQ(back.why, lost.why);
  ASSERT_EQ(back.curve.size(), 2u);
  EXPECT_EQ(back.curve[1].y, 4);
  const std::vector<double> answer = jobs::OrbitProgressAnswer(lost);
  for (const std::vector<double>& bad :
       {std::vector<double>{}, std::vector<double>(answer.begin(), answer.end() - 1),
        std::vector<double>{0, 0, 0, 0, 0, 0, 99}, std::vector<double>{0, 0, 0, 0, 0, 0, -1}}) {
    EXPECT_FALSE(jobs::OrbitProgressOf(bad, back)) << bad.size();
  }
  const double six[] = {1, 5, 2, 0, 1, 1};
  EXPECT_TRUE(jobs::Run(static_cast<std::int32_t>(jobs::Kind::kTrueOrbit), six, 6).empty());
}

TEST_F(Jobs, AnswersGoToTheirTicketsInAnyOrder) {
  const std::uint32_t first = jobs::Post(jobs::Kind::kTrueCycle, {1});
  const std::uint32_t second = jobs::Post(jobs::Kind::kTrueCycle, {2});
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, first);
  EXPECT_FALSE(jobs::Take(first));
  runner.Answer(1, {20});
  runner.Answer(0, {10});
  EXPECT_EQ(jobs::Take(first), std::vector<double>{10});
  EXPECT_FALSE(jobs::Take(first));  // handed out once
  EXPECT_EQ(jobs::Take(second), std::vector<double>{20});
}

TEST_F(Jobs, OneCycleAtATimeAndTheLatestKNext) {
  instruments::CycleJobs cycles;
  cycles.Ask(20);
  cycles.Ask(20);  // running already
  for (int K = 21; K <= 25; ++K) cycles.Ask(K);
  ASSERT_EQ(runner.posted.size(), 1u);
  EXPECT_EQ(runner.posted[0].params, std::vector<double>{20});
  EXPECT_FALSE(cycles.Collect());
  EXPECT_EQ(instruments::CycleJobs::Where(), " in the background");

  runner.Answer(0, {7.5, 2, 2, 0});
  const auto done = cycles.Collect();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->first, 20);
  EXPECT_EQ(done->second.period, 7.5);
  EXPECT_EQ(done->second.amplitude, 2);
  // The latest K asked for, and only it, went next.
  ASSERT_EQ(runner.posted.size(), 2u);
  EXPECT_EQ(runner.posted[1].params, std::vector<double>{25});
  runner.Answer(1, {});
  const auto failed = cycles.Collect();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->first, 25);
  EXPECT_FALSE(failed->second.exists);
  EXPECT_FALSE(cycles.Collect());
  EXPECT_EQ(runner.posted.size(), 2u);
}

TEST_F(Jobs, ARunnerThatBreaksGivesTheJobsUp) {
  instruments::CycleJobs cycles;
  cycles.Ask(20);
  cycles.Ask(30);
  runner.broken = "refused";
  EXPECT_FALSE(jobs::Available());
  EXPECT_FALSE(cycles.Collect());
  EXPECT_EQ(instruments::CycleJobs::Where(), " here (no worker: refused)");
  // Nothing waits for the runner any more, and nothing more is handed to it: the caller
  // computes the cycles.
  cycles.Ask(40);
  EXPECT_FALSE(cycles.Collect());
  EXPECT_EQ(runner.posted.size(), 1u);
}

// The sweep without threads over a runner: a few K's handed over at a time, none computed here
// while the runner takes them; the answers in their K's places, whatever order they come in.
TEST_F(Jobs, TheSweepGoesToTheRunnerAFewKAtATime) {
  const std::vector<double> grid{0.5, 1, 2, 4};
  views::SweepPool pool(grid, false);
  EXPECT_TRUE(pool.Start());
  ASSERT_EQ(runner.posted.size(), views::SweepPool::kInFlight);
  for (std::size_t i = 0; i < runner.posted.size(); ++i) {
    EXPECT_EQ(runner.posted[i].kind, jobs::Kind::kSweepPoint);
    EXPECT_EQ(runner.posted[i].params, std::vector<double>{grid[i]});
  }
  EXPECT_TRUE(pool.Done().empty());
  runner.Answer(1, {});  // no cycle
  pool.Poll();
  ASSERT_EQ(pool.Done().size(), 1u);
  EXPECT_EQ(pool.Done()[0].K, 1);
  EXPECT_FALSE(pool.Done()[0].exists);
  ASSERT_EQ(runner.posted.size(), 3u);  // the next K in its place
  EXPECT_EQ(runner.posted[2].params, std::vector<double>{2});
  runner.Answer(0, {6.5, 2.25});
  runner.Answer(2, {7, 2});
  pool.Poll();
  ASSERT_EQ(runner.posted.size(), 4u);
  runner.Answer(3, {8, 2});
  pool.Poll();
  pool.Poll();
  const std::vector<views::SweepPoint> done = pool.Done();
  ASSERT_EQ(done.size(), grid.size());
  EXPECT_EQ(done[0].K, 0.5);
  EXPECT_TRUE(done[0].exists);
  EXPECT_EQ(done[0].period, 6.5);
  EXPECT_EQ(done[0].amplitude, 2.25);
  EXPECT_EQ(done[3].period, 8);
  EXPECT_EQ(runner.posted.size(), grid.size());  // each K once
  EXPECT_EQ(pool.Posted(), grid.size());
  EXPECT_EQ(pool.Answered(), grid.size());
}

// A runner that breaks loses the K's it had: they are computed here, as the rest; so are the
// K's handed over when the caller waits for the whole sweep, whose late answers are dropped.
TEST_F(Jobs, TheSweepComputesHereWhatTheRunnerCannot) {
  const std::vector<double> grid{0.5, 1, 2};
  {
    views::SweepPool pool(grid, false);
    ASSERT_TRUE(pool.Start());
    runner.Answer(0, {6.5, 2.25});
    pool.Poll();
    runner.broken = "refused";
    EXPECT_FALSE(pool.Start());
    while (pool.Advance()) {
    }
    const std::vector<views::SweepPoint> done = pool.Done();
    ASSERT_EQ(done.size(), grid.size());
    EXPECT_EQ(done[0].period, 6.5);
    for (std::size_t i = 1; i < grid.size(); ++i) {
      EXPECT_TRUE(SameBits(done[i].period, views::ComputeSweepPoint(grid[i]).period)) << i;
      EXPECT_TRUE(SameBits(done[i].amplitude, views::ComputeSweepPoint(grid[i]).amplitude)) << i;
    }
  }
  runner = {};
  views::SweepPool pool(grid, false);
  pool.Finish();
  ASSERT_EQ(pool.Done().size(), grid.size());
  EXPECT_EQ(runner.posted.size(), views::SweepPool::kInFlight);
  runner.Answer(0, {1, 1});
  pool.Poll();
  EXPECT_TRUE(SameBits(pool.Done()[0].period, views::ComputeSweepPoint(grid[0]).period));
}

// The true orbit over a runner: one job at a time, each for the latest t wanted, the answers
// of an orbit restarted since dropped; once the runner breaks, it is computed here afresh.
TEST_F(Jobs, TheTrueOrbitGoesToTheRunnerOneTAtATime) {
  const auto answer = [&](std::size_t job) {
    const std::vector<double>& p = runner.posted.at(job).params;
    runner.Answer(job, jobs::Run(static_cast<std::int32_t>(jobs::Kind::kTrueOrbit), p.data(), p.size()));
  };
  instruments::TrueOrbitJobs orbit(true);
  ASSERT_TRUE(orbit.ViaJobs());
  orbit.Restart(5, 2, 0, 0.01, 0.01);
  orbit.Want(1, 1.5, -0.5);
  orbit.Want(2, 1.4, -0.6);  // waits for the job that runs
  ASSERT_EQ(runner.posted.size(), 1u);
  EXPECT_EQ(runner.posted[0].kind, jobs::Kind::kTrueOrbit);
  EXPECT_EQ(runner.posted[0].params.size(), 7u);
  EXPECT_EQ(runner.posted[0].params.back(), 1);
  EXPECT_FALSE(orbit.Run(500));
  EXPECT_FALSE(orbit.Latest().known);
  // An answer short of its t: the next job goes on to the same t, then to the latest.
  jobs::OrbitProgress partial;
  partial.reached = 0.5;
  runner.Answer(0, jobs::OrbitProgressAnswer(partial));
  EXPECT_FALSE(orbit.Run(500));
  EXPECT_FALSE(orbit.Latest().known);
  EXPECT_EQ(orbit.Latest().reached, 0.5);
  ASSERT_EQ(runner.posted.size(), 2u);
  EXPECT_EQ(runner.posted[1].params.back(), 1);
  answer(1);
  EXPECT_FALSE(orbit.Run(500));
  instruments::TrueOrbitFollower::Status status = orbit.Latest();
  EXPECT_TRUE(status.known);
  EXPECT_EQ(status.t, 1);
  EXPECT_EQ(status.x, 1.5);
  ASSERT_EQ(runner.posted.size(), 3u);
  EXPECT_EQ(runner.posted[2].params.back(), 2);
  answer(2);
  EXPECT_TRUE(orbit.Run(500));  // t 2 reached: nothing more to ask
  status = orbit.Latest();
  EXPECT_EQ(status.t, 2);
  EXPECT_EQ(status.x, 1.4);
  EXPECT_EQ(runner.posted.size(), 3u);
  std::vector<instruments::OrbitSample> curve;
  const std::uint64_t number = orbit.TakeCurve(curve);
  EXPECT_FALSE(curve.empty());

  // Restarted while a job runs: its answer is the old orbit's, dropped.
  orbit.Want(3, 0, 0);
  orbit.Restart(5, -2, 0, 0.01, 0.01);
  orbit.Want(1, 0, 0);
  answer(3);
  orbit.Run(500);
  EXPECT_FALSE(orbit.Latest().known);
  curve.clear();
  EXPECT_NE(orbit.TakeCurve(curve), number);
  EXPECT_TRUE(curve.empty());
  ASSERT_EQ(runner.posted.size(), 5u);
  EXPECT_EQ(runner.posted[4].params[2], -2);

  // Broken: the same orbit here, from its start, under a new number.
  runner.broken = "refused";
  orbit.Run(500);
  EXPECT_FALSE(orbit.ViaJobs());
  orbit.Wait();
  status = orbit.Latest();
  instruments::TrueOrbitFollower here;
  here.Restart(5, -2, 0, 0.01, 0.01);
  here.Want(1, 0, 0);
  here.Wait();
  EXPECT_TRUE(status.known);
  EXPECT_TRUE(SameBits(status.trueX, here.Latest().trueX));
  curve.clear();
  orbit.TakeCurve(curve);
  ASSERT_FALSE(curve.empty());
  EXPECT_EQ(curve.front().t, 0);
}

TEST(JobsWithoutARunner, NothingIsPostedAndNothingSaid) {
  EXPECT_FALSE(jobs::Available());
  EXPECT_EQ(jobs::Post(jobs::Kind::kTrueCycle, {1}), 0u);
  EXPECT_EQ(instruments::CycleJobs::Where(), "");
  // The sweep is computed here, one K per call.
  views::SweepPool pool({0.5, 1}, false);
  EXPECT_FALSE(pool.Start());
  EXPECT_TRUE(pool.Advance());
  EXPECT_EQ(pool.Done().size(), 1u);
  EXPECT_EQ(pool.Posted(), 0u);
}

}  // namespace
