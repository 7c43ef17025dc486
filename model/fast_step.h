// The fast IntegrateStep: the same X, Y and Step as the plain step, bit for bit, with the
// trial's decisions taken in double where a bound proves them. IntegrateStep chooses it where
// it exists: on x86-64 with the x87 Real (model/fast_step.cpp, its accepted step as x87 code),
// and wherever the Real is the software type (model/soft_fast_step.cpp).
#pragma once

#include <span>

#if defined(__x86_64__) && !defined(VDP_SOFT_REAL)
#define VDP_FAST_STEP 1
#elif VDP_SOFT_REAL
#define VDP_SOFT_FAST_STEP 1
#endif

#if defined(VDP_FAST_STEP) || defined(VDP_SOFT_FAST_STEP)
// Advances the state exactly as PlainIntegrateStep does; falls back to it whenever the fast
// path cannot prove its decisions.
void FastIntegrateStep();

// How the fast step's calls went since the start: decided by the double trial, or sent to the
// plain step by the guards, by a decision too close to call, by a trial that proved nothing
// (its bound out of range, or no decision certain), or by the double unit's flags (x87 only).
struct FastStepCounts {
  unsigned long long fast, guarded, uncertain, undecided, flagged;
};
FastStepCounts& FastStepStats();

// A build of the fast step: on x86-64 one for every processor and one with AVX2, elsewhere one.
struct FastStepBuild {
  const char* name;
  void (*step)();
};
// The builds that FastIntegrateStep chooses from and this processor runs.
std::span<const FastStepBuild> FastStepBuilds();
#endif
