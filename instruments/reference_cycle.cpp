#include "instruments/reference_cycle.h"

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace instruments {

namespace {

std::mutex mutex;
// Keyed by the bits of K: every K its own entry, NaN included.
std::map<std::pair<std::uint16_t, std::uint64_t>, std::shared_future<ReferenceCycle>> cache;

std::shared_future<ReferenceCycle> Request(Real K) {
  const RealBits bits = BitsOf(K);
  const std::pair key{bits.signExponent, bits.significand};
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

}  // namespace instruments
