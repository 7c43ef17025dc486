// An observer of the trajectory: every restart and every accepted step. Null unless a runner
// (vdp-script, the tests) attaches one.
#pragma once

#include "model/real.h"

struct TraceSink {
  void (*restart)(Real X0, Real Y0);
  void (*step)(Real X, Real Y, Real Step);
};

extern const TraceSink* trace;
