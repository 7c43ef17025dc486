// The trace: an observer that hands every restart and every accepted step to a pair of
// functions (vdp-script's --trace, the tests' recorder, the fuzz checks).
#pragma once

#include "model/real.h"

struct TraceSink {
  void (*restart)(Real X0, Real Y0);
  void (*step)(Real X, Real Y, Real Step);
};

// Attaches the sink as the trace, in place of any earlier one; null detaches it.
void AttachTrace(const TraceSink* sink);
