// The true limit cycle for the program's K, cached per K and computed off the caller's thread.
#pragma once

#include <optional>

#include "instruments/reference_solver.h"
#include "model/real.h"

namespace instruments {

// The cached value for K, or nothing yet: a computation is started in the background.
std::optional<ReferenceCycle> PeekReferenceCycle(Real K);
// The value for K, waiting for it when it is not cached yet.
ReferenceCycle ReferenceCycleFor(Real K);

}  // namespace instruments
