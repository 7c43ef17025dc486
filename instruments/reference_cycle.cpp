#include "instruments/reference_cycle.h"

#include <chrono>
#include <future>
#include <map>
#include <mutex>

namespace instruments {

namespace {

std::mutex mutex;
std::map<Real, std::shared_future<ReferenceCycle>> cache;

std::shared_future<ReferenceCycle> Request(Real K) {
  std::lock_guard lock(mutex);
  auto found = cache.find(K);
  if (found != cache.end()) return found->second;
  const double k = static_cast<double>(K);
  // Values without a cycle are known at once; the others are computed on a thread of their own.
  std::shared_future<ReferenceCycle> value =
      (k > 0 && k <= kReferenceMaxK) ? std::async(std::launch::async, ComputeReferenceCycle, k).share()
                                     : std::async(std::launch::deferred, ComputeReferenceCycle, k).share();
  cache.emplace(K, value);
  return value;
}

}  // namespace

std::optional<ReferenceCycle> PeekReferenceCycle(Real K) {
  const auto value = Request(K);
  if (value.wait_for(std::chrono::seconds(0)) == std::future_status::deferred ||
      value.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
    return value.get();
  return std::nullopt;
}

ReferenceCycle ReferenceCycleFor(Real K) { return Request(K).get(); }

}  // namespace instruments
