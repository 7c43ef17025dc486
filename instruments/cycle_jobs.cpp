/*
 * Holds at most one posted job and one K waiting behind it; the waiting K is posted only when a
 * call of Collect takes the running job's answer.
 */
#include "instruments/cycle_jobs.h"

#include "model/jobs.h"

namespace instruments {

void CycleJobs::Ask(Real K) {
  const RealBits key = BitsOf(K);
  if (running_ && BitsOf(running_->K) == key) return;
  if (running_) {
    next_ = K;
  } else {
    Post(K);
  }
}

void CycleJobs::Post(Real K) {
  // A zero ticket leaves running_ empty, so a later Ask for the same K tries again.
  if (const std::uint32_t ticket = jobs::Post(jobs::Kind::kTrueCycle, {static_cast<double>(K)})) running_ = {ticket, K};
}

std::optional<std::pair<Real, ReferenceCycle>> CycleJobs::Collect() {
  if (!running_) return std::nullopt;
  if (auto answer = jobs::Take(running_->ticket)) {
    std::pair<Real, ReferenceCycle> done{running_->K, jobs::TrueCycleOf(*answer)};
    running_.reset();
    if (next_) {
      Post(*next_);
      next_.reset();
    }
    return done;
  }
  // Tested only after Take, so an answer it still hands over is returned even when the runner is
  // no longer available.
  if (!jobs::Available()) {
    running_.reset();
    next_.reset();
  }
  return std::nullopt;
}

std::string CycleJobs::Where() {
  if (jobs::Available()) return " in the background";
  const char* broken = jobs::Broken();
  return broken ? std::string(" here (no worker: ") + broken + ")" : "";
}

}  // namespace instruments
