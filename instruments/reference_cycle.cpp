#include "instruments/reference_cycle.h"

#include <map>
#include <utility>

// The browser build has no threads: there the cycle is computed when it is waited for.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define VDP_REFERENCE_THREADS 0
#else
#define VDP_REFERENCE_THREADS 1
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#endif

namespace instruments {
namespace {

// The cache is keyed by the bits of K: every K its own entry, NaN included.
using Key = RealBits;

Key KeyOf(Real K) { return BitsOf(K); }

}  // namespace

#if VDP_REFERENCE_THREADS
namespace {

std::mutex mutex;
std::map<Key, std::shared_future<ReferenceCycle>> cache;

std::shared_future<ReferenceCycle> Request(Real K) {
  const Key key = KeyOf(K);
  std::lock_guard lock(mutex);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  const double k = static_cast<double>(K);
  std::promise<ReferenceCycle> promise;
  std::shared_future<ReferenceCycle> value = promise.get_future().share();
  if (k > 0 && k <= kReferenceMaxK) {
    // On a thread of its own, left to run: the program's exit does not wait for it.
    std::thread([k, promise = std::move(promise)]() mutable { promise.set_value(ComputeReferenceCycle(k)); }).detach();
  } else {
    promise.set_value(ComputeReferenceCycle(k));  // no cycle: known at once
  }
  cache.emplace(key, value);
  return value;
}

}  // namespace

std::optional<ReferenceCycle> PeekReferenceCycle(Real K) {
  const auto value = Request(K);
  if (value.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return value.get();
  return std::nullopt;
}

ReferenceCycle ReferenceCycleFor(Real K) { return Request(K).get(); }

#else
namespace {

std::map<Key, ReferenceCycle> cache;

}  // namespace

// Nothing is started: the caller decides when to spend the time (ReferenceCycleFor).
std::optional<ReferenceCycle> PeekReferenceCycle(Real K) {
  const double k = static_cast<double>(K);
  if (!(k > 0 && k <= kReferenceMaxK)) return ComputeReferenceCycle(k);  // no cycle: known at once
  const auto found = cache.find(KeyOf(K));
  if (found == cache.end()) return std::nullopt;
  return found->second;
}

ReferenceCycle ReferenceCycleFor(Real K) {
  const auto key = KeyOf(K);
  auto found = cache.find(key);
  if (found == cache.end()) found = cache.emplace(key, ComputeReferenceCycle(static_cast<double>(K))).first;
  return found->second;
}
#endif

}  // namespace instruments
