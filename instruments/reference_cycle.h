// The true limit cycle for the program's K, cached per K and computed off the caller's thread
// (where there are no threads, as in the browser build: on it, when ReferenceCycleFor asks).
#pragma once

#include <optional>

#include "instruments/reference_solver.h"
#include "model/real.h"

namespace instruments {

// Whether PeekReferenceCycle starts a computation in the background. Without threads the caller
// makes it, with ReferenceCycleFor, when it can spare the time.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kComputedInBackground = false;
#else
constexpr bool kComputedInBackground = true;
#endif

// The cached value for K, or nothing yet: a computation is started in the background (without
// threads none is; ReferenceCycleFor makes it).
std::optional<ReferenceCycle> PeekReferenceCycle(Real K);
// The value for K, waiting for it when it is not cached yet.
ReferenceCycle ReferenceCycleFor(Real K);

}  // namespace instruments
