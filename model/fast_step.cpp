// The fast IntegrateStep: the plain step's results, bit for bit, with the trial in double.
//
// The trial's results are dropped; only its decisions count: halve, pass, double. Here the
// trial runs in double precision, each value travelling with a bound on its magnitude, and a
// decision is taken only when the bound proves that the 80-bit trial takes the same one
// (model/bounded_trial.h). Otherwise, and whenever a guard fails, the call is left to
// PlainIntegrateStep from the entry state. The accepted step runs in 80 bits with the entry
// Step while the trial decides (the two are independent), as x87 code that keeps every value
// on the register stack (model/x87_full_step.h), and writes X and Y at once; they are put
// back for a fallback, and the step is made again only if Step changed. The trial's
// half-steps A and B share one four-lane vector; an AVX2 build is chosen at run time where it
// exists (model/fast_step_decision.h, with the parameter cache and the halving loop the two
// fast steps share). This file holds what is the x87's own: the MXCSR flags and the accepted
// step's asm.
#include "model/fast_step.h"

#ifdef VDP_FAST_STEP

#include <cstdint>

#include "model/fast_step_decision.h"
#include "model/integrator.h"
#include "model/state.h"
#include "model/x87_full_step.h"

namespace {

using namespace trial;
using x87::Doubles;
using x87::FullStep;
using x87::FullStepPowerOfTwoK;
using x87::Point;

// A Real copied as its two words (see LoadBits).
inline void CopyReal(Real& to, const Real& from) { StoreBits(&to, LoadBits(&from)); }

FastStepCounts counts;
Parameters parameters;

// MXCSR: the invalid, overflow and underflow flags, and the rounding control (nearest is 0).
constexpr std::uint32_t kFlagsToWatch = 0x1 | 0x8 | 0x10;
constexpr std::uint32_t kRoundingControl = 0x6000;

// What the x87 step needs of the parameters: their doubles, whether they pass the window's
// guards, and whether K is its double (then the asm multiplies by the double).
[[gnu::noinline, gnu::cold]] void Refresh(Parameters& p) {
  p.K = static_cast<double>(state.K);
  p.EpsilonX = static_cast<double>(state.EpsilonX);
  p.EpsilonY = static_cast<double>(state.EpsilonY);
  p.Step = static_cast<double>(state.Step);
  p.usable = ZeroOrInWindow(state.K) && PositiveInWindow(state.EpsilonX) && PositiveInWindow(state.EpsilonY) &&
             PositiveInWindow(state.Step);
  p.kExact = BitsOf(static_cast<Real>(p.K)) == BitsOf(state.K);
}

// The fast step's body, compiled once for every x86-64 and once with AVX2 (which makes each
// Quad operation one instruction instead of two).
__attribute__((always_inline)) inline void FastBody() {
  const Parameters& p = CurrentParameters(parameters, Refresh);
  const bool guarded = !(Bit(ZeroOrInWindow(state.X)) & Bit(ZeroOrInWindow(state.Y)) & Bit(p.usable));
  const bool kPowerOfTwo = p.kPowerOfTwo;
  const double kd = p.K;
  const Pair eps = {p.EpsilonX, p.EpsilonY};
  double hd = p.Step;
  // The entry X and Y, kept for a fallback or a second accepted step.
  Point entry;
  CopyReal(entry.X, state.X);
  CopyReal(entry.Y, state.Y);
  // The accepted step with the entry Step goes into the state at once: the next call reads it
  // from there with no copy on the way. It and the first trial are independent, and run side
  // by side; the trial takes X and Y as the asm rounds them to double.
  Doubles converted;
  auto fullStep = [&](const Real& X, const Real& Y, const Real& h) __attribute__((always_inline)) {
    if (kPowerOfTwo)
      FullStepPowerOfTwoK(X, Y, h, kd, state.X, state.Y, converted);
    else if (p.kExact)
      FullStep(X, Y, h, kd, state.X, state.Y, converted);
    else
      FullStep(X, Y, h, state.K, state.X, state.Y, converted);
  };
  fullStep(state.X, state.Y, state.Step);
  const Input x = In(converted.x);
  const Input y = In(converted.y);
  const Input k = In(kd);
  const Pair epsHi = eps * kUp, epsLo = eps * kDown;
  unsigned d = Judge(x, y, k, hd, epsHi, epsLo);
  auto fallBack = [&](unsigned long long& count) {
    ++count;
    CopyReal(state.X, entry.X);
    CopyReal(state.Y, entry.Y);
    PlainIntegrateStep();
  };
  if (guarded) return fallBack(counts.guarded);
  // Halvings are rare: only then does the step size travel in a local.
  Real h;
  const bool halved = !(d & kPass);
  if (halved) {
    h = state.Step;
    if (!Halve(d, h, hd, kWindowLow, [&](double hd) { return Judge(x, y, k, hd, epsHi, epsLo); }))
      return fallBack(UnsettledCount(counts, d));
  }
  if (!Settled(d)) return fallBack(UnsettledCount(counts, d));

  // Every double operation above must have been an exact or a normal rounding. d depends on
  // all of them, so the flags are read after them.
  std::uint32_t csr;
  __asm__ volatile("stmxcsr %0" : "=m"(csr) : "r"(d));
  if (csr & (kFlagsToWatch | kRoundingControl)) {
    csr &= ~kFlagsToWatch;
    __asm__ volatile("ldmxcsr %0" : : "m"(csr));
    return fallBack(counts.flagged);
  }

  ++counts.fast;
  if (!halved && !(d & kDouble)) return;
  if (!halved) h = state.Step;
  if (d & kDouble) h = h * 2;
  // A halving and a doubling in one call cancel: the step already made stands.
  if (h != state.Step) {
    fullStep(entry.X, entry.Y, h);
    state.Step = h;
  }
}

void FastIntegrateStepSse2() { FastBody(); }
[[gnu::target("avx2")]] void FastIntegrateStepAvx2() { FastBody(); }

}  // namespace

FastStepCounts& FastStepStats() { return counts; }
void FastIntegrateStep() { Dispatch<FastIntegrateStepSse2, FastIntegrateStepAvx2>(); }
std::span<const FastStepBuild> FastStepBuilds() { return BuildsOf<FastIntegrateStepSse2, FastIntegrateStepAvx2>(); }

#endif
