#include "instruments/reference_cycle.h"

#include <deque>
#include <map>
#include <utility>

// The browser build has no threads (reference_cycle.h): there the cycle is computed by the
// backend's jobs' runner, or when it is waited for.
#if VDP_REFERENCE_THREADS
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#else
#include "instruments/cycle_jobs.h"
#include "model/jobs.h"
#endif

namespace instruments {
namespace {

bool HasCycle(double k) { return k > 0 && k <= kReferenceMaxK; }

// The last results, keyed by the bits of K (every K its own entry, NaN included), the oldest
// dropped first: a script that changes K thousands of times
// keeps a bounded memory (each cycle holds its points).
class Cache {
 public:
  const ReferenceCycle* Find(const RealBits& key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? nullptr : &found->second;
  }
  void Put(const RealBits& key, ReferenceCycle value) {
    if (values_.count(key)) return;
    if (order_.size() == kCapacity) {
      values_.erase(order_.front());
      order_.pop_front();
    }
    values_.emplace(key, std::move(value));
    order_.push_back(key);
  }

 private:
  static constexpr std::size_t kCapacity = 32;
  std::map<RealBits, ReferenceCycle> values_;
  std::deque<RealBits> order_;
};

}  // namespace

#if VDP_REFERENCE_THREADS
namespace {

// One worker, started at the first request and left waiting for the next one: the program's
// exit does not wait for it. Never destroyed, so that it cannot outlive what it uses.
struct Scheduler {
  std::mutex mutex;
  std::condition_variable changed;
  Cache cache;
  std::optional<Real> wanted;   // the next K to compute; a newer request replaces it
  std::optional<Real> working;  // the K being computed
  bool started = false;
  std::string noThread;  // why the worker could not be started, if it could not

  void Work() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return wanted.has_value(); });
      working = wanted;
      wanted.reset();
      const Real K = *working;
      lock.unlock();
      ReferenceCycle value = ComputeReferenceCycle(static_cast<double>(K));
      lock.lock();
      cache.Put(BitsOf(K), std::move(value));
      working.reset();
      changed.notify_all();
    }
  }

  // Starts the worker if it is not running; false where no thread can be made.
  bool Start() {
    if (started) return true;
    if (!noThread.empty()) return false;
    try {
      std::thread([this] { Work(); }).detach();
      started = true;
    } catch (const std::system_error& e) {
      noThread = e.what();
      if (noThread.empty()) noThread = "no thread";
    }
    return started;
  }
};

Scheduler& scheduler = *new Scheduler;

}  // namespace

std::optional<ReferenceCycle> RequestReferenceCycle(Real K) {
  const double k = static_cast<double>(K);
  if (!HasCycle(k)) return ComputeReferenceCycle(k);  // no cycle: known at once
  Scheduler& s = scheduler;
  const RealBits key = BitsOf(K);
  std::lock_guard lock(s.mutex);
  if (const ReferenceCycle* found = s.cache.Find(key)) return *found;
  if (!s.Start()) {
    ReferenceCycle unavailable;
    unavailable.absent = "unavailable (no background thread: " + s.noThread + ")";
    return unavailable;
  }
  const bool busyWithK = s.working && BitsOf(*s.working) == key;
  if (!busyWithK) {
    s.wanted = K;
    s.changed.notify_all();
  }
  return std::nullopt;
}

bool ComputedInBackground() { return true; }

std::string WhereComputed() { return ""; }

ReferenceCycle ReferenceCycleFor(Real K) {
  const double k = static_cast<double>(K);
  if (!HasCycle(k)) return ComputeReferenceCycle(k);
  Scheduler& s = scheduler;
  const RealBits key = BitsOf(K);
  {
    std::unique_lock lock(s.mutex);
    // The worker finishes what it has started: wait for K if it is on it.
    s.changed.wait(lock, [&] { return !(s.working && BitsOf(*s.working) == key); });
    if (const ReferenceCycle* found = s.cache.Find(key)) return *found;
    if (s.wanted && BitsOf(*s.wanted) == key) s.wanted.reset();  // done here instead
  }
  ReferenceCycle value = ComputeReferenceCycle(k);
  std::lock_guard lock(s.mutex);
  s.cache.Put(key, value);
  return value;
}

#else
namespace {

Cache cache;
CycleJobs background;

// The cycle that came in from the background since, into the cache.
void Collect() {
  if (auto done = background.Collect()) cache.Put(BitsOf(done->first), std::move(done->second));
}

}  // namespace

// The runner takes K when it can; otherwise nothing is started: the caller decides when to
// spend the time (ReferenceCycleFor).
std::optional<ReferenceCycle> RequestReferenceCycle(Real K) {
  const double k = static_cast<double>(K);
  if (!HasCycle(k)) return ComputeReferenceCycle(k);  // no cycle: known at once
  Collect();
  if (const ReferenceCycle* found = cache.Find(BitsOf(K))) return *found;
  background.Ask(K);
  return std::nullopt;
}

bool ComputedInBackground() { return jobs::Available(); }

std::string WhereComputed() { return CycleJobs::Where(); }

// Computed at once unless it came in already: the caller cannot wait for the runner.
ReferenceCycle ReferenceCycleFor(Real K) {
  Collect();
  const RealBits key = BitsOf(K);
  if (const ReferenceCycle* found = cache.Find(key)) return *found;
  ReferenceCycle value = ComputeReferenceCycle(static_cast<double>(K));
  cache.Put(key, value);
  return value;
}
#endif

}  // namespace instruments
