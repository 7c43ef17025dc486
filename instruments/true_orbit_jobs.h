// The true orbit beside the plotted one, followed by background jobs (model/jobs.h) where the
// program has no threads and a runner can take them: the solver's state lives in the runner,
// and each job takes the orbit on towards the t the plotted orbit has reached, one job at a
// time.
// Elsewhere, and from the moment the runner breaks or the caller waits, a TrueOrbitFollower
// here does the work (from the orbit's start, as a new orbit). The values and the curve are
// the same either way: the solver's steps do not depend on when the times are asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/true_orbit_follower.h"

namespace instruments {

class TrueOrbitJobs {
 public:
  // viaJobs: whether to hand the work to a runner while one can take it.
  explicit TrueOrbitJobs(bool viaJobs = !VDP_TRUE_ORBIT_THREADS);
  ~TrueOrbitJobs();
  TrueOrbitJobs(const TrueOrbitJobs&) = delete;
  TrueOrbitJobs& operator=(const TrueOrbitJobs&) = delete;

  // As TrueOrbitFollower's.
  void Restart(double K, double x0, double y0, double unitX, double unitY);
  void Want(double t, double x, double y);
  // Through jobs: takes in the answer that came and hands over the next t (steps does not
  // matter: no solver step is made here); here: the follower's Run.
  bool Run(int steps);
  // Until the wanted t is reached or the solution is lost: computed here, from now on.
  void Wait();
  TrueOrbitFollower::Status Latest() const;
  std::uint64_t TakeCurve(std::vector<OrbitSample>& out);

  // Whether the work is handed to a runner (else it is done here).
  bool ViaJobs() const { return !local_; }

 private:
  // From now on here: the follower from the orbit's start, up to the wanted t.
  void Here();
  void Post();

  std::unique_ptr<TrueOrbitFollower> local_;
  // The orbit: its number, a new one at each restart and on the move here; its start.
  std::uint64_t orbit_ = 0;
  double K_ = 0, x0_ = 0, y0_ = 0, unitX_ = 1, unitY_ = 1;
  bool wanted_ = false;
  double wantedT_ = 0, wantedX_ = 0, wantedY_ = 0;
  // The job that runs, with the t it was asked for and the plotted point there.
  struct Job {
    std::uint32_t ticket;
    std::uint64_t orbit;
    double t, x, y;
  };
  std::optional<Job> running_;
  // The t the jobs go on to until it is reached, with the plotted point there.
  bool chasing_ = false;
  Job chase_{};
  TrueOrbitFollower::Status status_;
  std::vector<OrbitSample> curve_;
};

}  // namespace instruments
