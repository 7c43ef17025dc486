// The true limit cycle for the program's K, cached per K and computed off the caller's thread
// by one background worker (where there are no threads, as in the browser build: on the
// caller's thread, when ReferenceCycleFor asks).
#pragma once

#include <optional>

#include "model/real.h"
#include "model/reference_solver.h"

namespace instruments {

// Whether RequestReferenceCycle starts a computation in the background. Without threads the caller
// makes it, with ReferenceCycleFor, when it can spare the time.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define VDP_REFERENCE_THREADS 0
#else
#define VDP_REFERENCE_THREADS 1
#endif
constexpr bool kComputedInBackground = VDP_REFERENCE_THREADS;

// The cached value for K, or nothing yet. K becomes the worker's next task, replacing any K
// asked for before that it has not started: only the latest K is wanted. Where no thread can
// be started, the answer is a cycle that does not exist, with the reason.
std::optional<ReferenceCycle> RequestReferenceCycle(Real K);
// The value for K: from the cache, from the worker when it is computing K, or else computed on
// the caller's thread.
ReferenceCycle ReferenceCycleFor(Real K);

}  // namespace instruments
