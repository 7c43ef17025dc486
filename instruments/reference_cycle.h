// The true limit cycle for the program's K, cached per K and computed off the caller's thread
// by one background worker (where there are no threads, as in the browser build: by the jobs'
// runner the backend offers, model/jobs.h, or else on the caller's thread, when
// ReferenceCycleFor asks).
#pragma once

#include <optional>
#include <string>

#include "model/real.h"
#include "model/reference_solver.h"

namespace instruments {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define VDP_REFERENCE_THREADS 0
#else
#define VDP_REFERENCE_THREADS 1
#endif
// Whether RequestReferenceCycle starts a computation in the background: with threads always,
// without them while a jobs' runner can take it. Otherwise the caller makes it, with
// ReferenceCycleFor, when it can spare the time.
bool ComputedInBackground();
// Where a cycle not there yet is computed, as the strip says it after "computing": nothing
// where that is the program's own thread or the caller's as always; else in the background, or
// here with why not in the background.
std::string WhereComputed();

// The cached value for K, or nothing yet. K becomes the worker's next task, replacing any K
// asked for before that it has not started: only the latest K is wanted. Where no thread can
// be started, the answer is a cycle that does not exist, with the reason.
std::optional<ReferenceCycle> RequestReferenceCycle(Real K);
// The value for K: from the cache, from the worker when it is computing K, or else computed on
// the caller's thread.
ReferenceCycle ReferenceCycleFor(Real K);

}  // namespace instruments
