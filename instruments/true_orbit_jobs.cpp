#include "instruments/true_orbit_jobs.h"

#include <algorithm>

#include "model/jobs.h"

namespace instruments {

namespace {

// Orbit numbers over every instance: the runner tells orbits apart by them alone.
std::uint64_t lastOrbit = 0;

}  // namespace

TrueOrbitJobs::TrueOrbitJobs(bool viaJobs) : orbit_(++lastOrbit) {
  if (!viaJobs || !jobs::Available()) local_ = std::make_unique<TrueOrbitFollower>();
  status_.orbit = orbit_;
}

TrueOrbitJobs::~TrueOrbitJobs() = default;

void TrueOrbitJobs::Restart(double K, double x0, double y0, double unitX, double unitY) {
  orbit_ = ++lastOrbit;
  K_ = K;
  x0_ = x0;
  y0_ = y0;
  unitX_ = unitX;
  unitY_ = unitY;
  wanted_ = false;
  wantedT_ = 0;
  chasing_ = false;
  status_ = {};
  status_.orbit = orbit_;
  curve_.clear();
  if (local_) local_->Restart(K, x0, y0, unitX, unitY);
}

void TrueOrbitJobs::Want(double t, double x, double y) {
  if (local_) {
    local_->Want(t, x, y);
    return;
  }
  if (wanted_ && !(t > wantedT_)) return;
  wanted_ = true;
  wantedT_ = t;
  wantedX_ = x;
  wantedY_ = y;
  if (!running_) Post();
}

void TrueOrbitJobs::Post() {
  if (!wanted_ || status_.lost || status_.atRest) return;
  // A job that stopped short of its t is followed by one that goes on to the same t, so that
  // the true point is known at a t now and then however fast the plot runs ahead; once it is,
  // the next job is for the latest t.
  if (!chasing_) {
    if (status_.known && status_.t == wantedT_) return;
    chase_ = {0, orbit_, wantedT_, wantedX_, wantedY_};
    chasing_ = true;
  }
  const std::uint32_t ticket =
      jobs::Post(jobs::Kind::kTrueOrbit, {static_cast<double>(orbit_), K_, x0_, y0_, unitX_, unitY_, chase_.t});
  if (ticket == 0) return;  // broken: Run moves the work here
  running_ = chase_;
  running_->ticket = ticket;
  status_.wanted = chase_.t;
}

bool TrueOrbitJobs::Run(int steps) {
  if (local_) return local_->Run(steps);
  if (running_) {
    if (auto answer = jobs::Take(running_->ticket)) {
      const Job job = *running_;
      running_.reset();
      jobs::OrbitProgress progress;
      if (job.orbit == orbit_ && jobs::OrbitProgressOf(*answer, progress)) {
        status_.reached = std::min(progress.reached, job.t);
        status_.atRest = progress.atRest;
        status_.lost = progress.lost;
        status_.why = progress.why;
        if (progress.known || progress.lost || progress.atRest) chasing_ = false;
        if (progress.known) {
          status_.known = true;
          status_.t = job.t;
          status_.x = job.x;
          status_.y = job.y;
          status_.trueX = progress.trueX;
          status_.trueY = progress.trueY;
        }
        const std::size_t room =
            TrueOrbitFollower::kMostPending - std::min(curve_.size(), TrueOrbitFollower::kMostPending);
        curve_.insert(curve_.end(), progress.curve.begin(),
                      progress.curve.begin() + static_cast<std::ptrdiff_t>(std::min(room, progress.curve.size())));
      }
    }
  }
  if (!jobs::Available()) {
    Here();
    return local_->Run(steps);
  }
  if (!running_) Post();
  return status_.lost || status_.atRest || (status_.known && status_.t == wantedT_);
}

void TrueOrbitJobs::Here() {
  running_.reset();
  chasing_ = false;
  orbit_ = ++lastOrbit;
  curve_.clear();
  local_ = std::make_unique<TrueOrbitFollower>();
  local_->Restart(K_, x0_, y0_, unitX_, unitY_);
  if (wanted_) local_->Want(wantedT_, wantedX_, wantedY_);
}

void TrueOrbitJobs::Wait() {
  if (!local_) Here();
  local_->Wait();
}

TrueOrbitFollower::Status TrueOrbitJobs::Latest() const {
  if (!local_) return status_;
  TrueOrbitFollower::Status status = local_->Latest();
  status.orbit = orbit_;
  return status;
}

std::uint64_t TrueOrbitJobs::TakeCurve(std::vector<OrbitSample>& out) {
  if (local_) {
    local_->TakeCurve(out);
  } else {
    out.insert(out.end(), curve_.begin(), curve_.end());
    curve_.clear();
  }
  return orbit_;
}

}  // namespace instruments
