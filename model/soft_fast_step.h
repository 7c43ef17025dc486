// The fast IntegrateStep of the builds whose Real is the software type: the same X, Y and
// Step as the plain step, bit for bit. IntegrateStep chooses it where it exists.
#pragma once

#if VDP_SOFT_REAL
#define VDP_SOFT_FAST_STEP 1

// Advances the state exactly as PlainIntegrateStep does; falls back to it whenever the fast
// path cannot prove its decisions.
void SoftFastIntegrateStep();
#if defined(__x86_64__)
// On x86-64, the two builds of it that SoftFastIntegrateStep chooses from: AVX2 where the
// processor has it.
void SoftFastIntegrateStepSse2();
void SoftFastIntegrateStepAvx2();
bool SoftFastStepHasAvx2();
#endif

// How the soft fast step's calls went since the start: decided by the double trial, or sent
// to the plain step by the guards, by a decision too close to call, or by a trial that proved
// nothing (its bound out of range, or no decision certain).
struct SoftFastStepCounts {
  unsigned long long fast, guarded, uncertain, undecided;
};
SoftFastStepCounts& SoftFastStepStats();
#endif
