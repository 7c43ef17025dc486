#include "model/true_orbit_follower.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "model/true_orbit.h"

#if VDP_TRUE_ORBIT_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace instruments {

namespace {

// Solver steps between two looks at what the caller asks for.
[[maybe_unused]] constexpr int kSlice = 64;

// A locked scope where there are threads, nothing where there are none.
#if VDP_TRUE_ORBIT_THREADS
using Lock = std::unique_lock<std::mutex>;
#endif

}  // namespace

struct TrueOrbitFollower::Shared {
  // What the caller sets.
  std::uint64_t orbit = 0;
  double K = 0, x0 = 0, y0 = 0, unitX = 1, unitY = 1;
  double wantedT = 0, wantedX = 0, wantedY = 0;
  bool wanted = false;
  bool stop = false;
  // What the work gives.
  Status status;
  std::vector<OrbitSample> curve;
  std::uint64_t curveOrbit = 0;

  // The work's own: the solution of the orbit it follows, and the curve's points of the last
  // step beyond the wanted t.
  std::uint64_t working = 0;
  std::optional<TrueOrbit> solution;
  std::deque<OrbitSample> ahead;
  bool hasLast = false;
  double lastX = 0, lastY = 0;
  double pixelX = 1, pixelY = 1;  // the orbit's unitX and unitY, the work's copy

#if VDP_TRUE_ORBIT_THREADS
  std::mutex mutex;
  std::condition_variable changed;
  std::thread thread;
  bool started = false;
#endif

  // The distance between two points in pixels, squared.
  double Pixels2(double ax, double ay, double bx, double by) const {
    const double dx = (bx - ax) / pixelX, dy = (by - ay) / pixelY;
    return dx * dx + dy * dy;
  }

  // Appends the points of the last step about a pixel apart to ahead.
  void SampleStep() {
    const TrueOrbit& s = *solution;
    double x = 0, y = 0;
    s.Dense(s.Reached(), x, y);
    if (!hasLast) {
      double x0 = 0, y0 = 0;
      s.Dense(s.Previous(), x0, y0);
      ahead.push_back({s.Previous(), x0, y0});
      lastX = x0;
      lastY = y0;
      hasLast = true;
    }
    const double chord = std::sqrt(Pixels2(lastX, lastY, x, y));
    const int pieces = std::isfinite(chord) ? std::clamp(static_cast<int>(4 * chord) + 1, 1, 256) : 1;
    for (int j = 1; j <= pieces; ++j) {
      const double t = s.Previous() + (s.Reached() - s.Previous()) * j / pieces;
      s.Dense(t, x, y);
      if (Pixels2(lastX, lastY, x, y) < 1) continue;
      ahead.push_back({t, x, y});
      lastX = x;
      lastY = y;
    }
  }

  // Gives out the points of ahead up to t.
  void Release(double t) {
    while (!ahead.empty() && ahead.front().t <= t) {
      if (curve.size() < kMostPending) curve.push_back(ahead.front());
      ahead.pop_front();
    }
  }

  // One slice of the work, with the caller's request read at its start (under the lock where
  // there is one) and its results stored at its end. steps: the most solver steps to make.
  // Returns whether there is nothing left to do for now.
  template <class Locked>
  bool Slice(int steps, Locked&& locked) {
    std::uint64_t o = 0;
    double t = 0, px = 0, py = 0;
    bool want = false;
    locked([&] {
      if (working != orbit) {
        working = orbit;
        solution.emplace(K, x0, y0);
        pixelX = unitX;
        pixelY = unitY;
        ahead.clear();
        hasLast = false;
        curve.clear();
        curveOrbit = orbit;
        status = {};
        status.orbit = orbit;
        status.atRest = solution->AtRest();
      }
      o = working;
      t = wantedT;
      px = wantedX;
      py = wantedY;
      want = wanted;
    });
    if (!want) return true;
    TrueOrbit& s = *solution;
    bool lost = s.Lost();
    for (int i = 0; i < steps && !lost && !s.AtRest() && s.Reached() < t; ++i) {
      if (s.Step()) {
        SampleStep();
      } else {
        lost = true;
      }
    }
    const bool done = lost || s.AtRest() || s.Reached() >= t;
    double tx = 0, ty = 0;
    const bool got = done && !lost ? s.At(t, tx, ty) : false;
    bool finished = false;
    locked([&] {
      if (o != orbit) return;  // restarted meanwhile: this slice's results are stale
      Release(done && !lost ? t : s.Reached());
      status.reached = std::min(s.Reached(), t);
      status.wanted = t;
      status.lost = lost;
      status.why = s.Why();
      if (got) {
        status.known = true;
        status.t = t;
        status.x = px;
        status.y = py;
        status.trueX = tx;
        status.trueY = ty;
      }
      finished = done && wantedT == t;
    });
    return finished;
  }

#if VDP_TRUE_ORBIT_THREADS
  void Work() {
    auto locked = [this](auto&& f) {
      Lock lock(mutex);
      f();
    };
    for (;;) {
      {
        Lock lock(mutex);
        changed.wait(lock, [this] { return stop || (wanted && (working != orbit || Pending())); });
        if (stop) return;
      }
      Slice(kSlice, locked);
      changed.notify_all();
    }
  }
  // Whether the wanted t is beyond what the work has reached (under the lock).
  bool Pending() const { return !status.lost && !(status.known && status.t == wantedT); }
#endif
};

TrueOrbitFollower::TrueOrbitFollower() : shared_(std::make_unique<Shared>()) {}

TrueOrbitFollower::~TrueOrbitFollower() {
#if VDP_TRUE_ORBIT_THREADS
  Shared& s = *shared_;
  {
    Lock lock(s.mutex);
    s.stop = true;
  }
  s.changed.notify_all();
  if (s.thread.joinable()) s.thread.join();
#endif
}

void TrueOrbitFollower::Restart(double K, double x0, double y0, double unitX, double unitY) {
  Shared& s = *shared_;
#if VDP_TRUE_ORBIT_THREADS
  Lock lock(s.mutex);
#endif
  ++s.orbit;
  s.K = K;
  s.x0 = x0;
  s.y0 = y0;
  s.unitX = std::isfinite(unitX) && unitX > 0 ? unitX : 1;
  s.unitY = std::isfinite(unitY) && unitY > 0 ? unitY : 1;
  s.wanted = false;
  s.wantedT = 0;
}

void TrueOrbitFollower::Want(double t, double x, double y) {
  Shared& s = *shared_;
  {
#if VDP_TRUE_ORBIT_THREADS
    Lock lock(s.mutex);
#endif
    if (s.wanted && !(t > s.wantedT)) return;
    s.wanted = true;
    s.wantedT = t;
    s.wantedX = x;
    s.wantedY = y;
#if VDP_TRUE_ORBIT_THREADS
    if (!s.started) {
      s.started = true;
      s.thread = std::thread([&s] { s.Work(); });
    }
#endif
  }
#if VDP_TRUE_ORBIT_THREADS
  s.changed.notify_all();
#endif
}

bool TrueOrbitFollower::Run(int steps) {
#if VDP_TRUE_ORBIT_THREADS
  (void)steps;
  return true;
#else
  return shared_->Slice(steps, [](auto&& f) { f(); });
#endif
}

void TrueOrbitFollower::Wait() {
#if VDP_TRUE_ORBIT_THREADS
  Shared& s = *shared_;
  Lock lock(s.mutex);
  if (!s.wanted) return;
  s.changed.wait(lock, [&s] { return s.working == s.orbit && !s.Pending(); });
#else
  while (!Run(1 << 20)) {
  }
#endif
}

TrueOrbitFollower::Status TrueOrbitFollower::Latest() const {
#if VDP_TRUE_ORBIT_THREADS
  Lock lock(shared_->mutex);
#endif
  Status status = shared_->status;
  if (shared_->working != shared_->orbit) {
    status = {};
    status.orbit = shared_->orbit;
  }
  return status;
}

std::uint64_t TrueOrbitFollower::TakeCurve(std::vector<OrbitSample>& out) {
  Shared& s = *shared_;
#if VDP_TRUE_ORBIT_THREADS
  Lock lock(s.mutex);
#endif
  if (s.curveOrbit == s.orbit) out.insert(out.end(), s.curve.begin(), s.curve.end());
  s.curve.clear();
  return s.orbit;
}

}  // namespace instruments
