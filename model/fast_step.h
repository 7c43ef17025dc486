// The fast IntegrateStep of x86-64 builds with the x87 Real: the same X, Y and Step as the
// plain step, bit for bit, in about half the time. IntegrateStep chooses it where it exists.
#pragma once

#if defined(__x86_64__) && !defined(VDP_SOFT_REAL)
#define VDP_FAST_STEP 1

// Advances the state exactly as PlainIntegrateStep does; falls back to it whenever the fast
// path cannot prove its decisions.
void FastIntegrateStep();
// The two builds of it that FastIntegrateStep chooses from: AVX2 where the processor has it.
void FastIntegrateStepSse2();
void FastIntegrateStepAvx2();
bool FastStepHasAvx2();

// How the fast step's calls went since the last reset: decided by the double trial, or sent
// to the plain step by the guards or by a decision too close to call.
struct FastStepCounts {
  unsigned long long fast, guarded, uncertain, flagged;
};
FastStepCounts& FastStepStats();
#endif
