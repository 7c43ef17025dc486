// The true cycle computed by background jobs (model/jobs.h) where the program has no threads:
// one job at a time; a K asked for while one runs is next, in place of any asked for before it
// that has not started, since only the latest K is wanted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "model/real.h"
#include "model/reference_solver.h"

namespace instruments {

class CycleJobs {
 public:
  // Asks for K's cycle: posted at once when no job runs, else next. Nothing when K's job runs
  // or is next already, or when no runner can take it.
  void Ask(Real K);
  // A cycle that came in since, with its K; the next K's job is then posted. When the runner
  // broke, the jobs are given up: the caller computes the cycles itself from then on.
  std::optional<std::pair<Real, ReferenceCycle>> Collect();
  // Where a cycle not there yet is computed, as the strip says it after "computing": in the
  // background while the runner can take jobs, here with why not when it broke, nothing where
  // no runner was offered.
  static std::string Where();

 private:
  void Post(Real K);

  struct Job {
    std::uint32_t ticket;
    Real K;
  };
  std::optional<Job> running_;
  std::optional<Real> next_;
};

}  // namespace instruments
