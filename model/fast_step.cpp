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
// exists. This file holds what is x86's own: the parameter cache, the MXCSR flags and the
// dispatch.
#include "model/fast_step.h"

#ifdef VDP_FAST_STEP

#include <emmintrin.h>

#include <cstdint>

#include "model/bounded_trial.h"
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

// MXCSR: the invalid, overflow and underflow flags, and the rounding control (nearest is 0).
constexpr std::uint32_t kFlagsToWatch = 0x1 | 0x8 | 0x10;
constexpr std::uint32_t kRoundingControl = 0x6000;

// K, the tolerances and Step change only now and then: what the step needs of them (doubles,
// guards, the form of K) is kept with the bytes they came from, and a call compares the four
// values' bytes at once in place of converting again. All zero bytes are four zeros, so the
// cache starts valid: 0 is a usable K, and not a usable tolerance or Step.
struct Parameters {
  __m128i bytes[4];  // K, EpsilonX, EpsilonY, Step: their 10 bytes, the padding cleared
  double K, EpsilonX, EpsilonY, Step;
  bool usable;       // every guard holds
  bool kExact;       // K is the double K
  bool kPowerOfTwo;  // K = ±2^k
};
Parameters parameters{{}, 0, 0, 0, 0, false, true, false};

inline __m128i BytesOf(const Real& v) {
  const __m128i tenBytes = _mm_set_epi16(0, 0, 0, -1, -1, -1, -1, -1);
  return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&v)), tenBytes);
}

__attribute__((noinline, cold)) void Refresh() {
  Parameters& p = parameters;
  p.bytes[0] = BytesOf(state.K);
  p.bytes[1] = BytesOf(state.EpsilonX);
  p.bytes[2] = BytesOf(state.EpsilonY);
  p.bytes[3] = BytesOf(state.Step);
  p.K = static_cast<double>(state.K);
  p.EpsilonX = static_cast<double>(state.EpsilonX);
  p.EpsilonY = static_cast<double>(state.EpsilonY);
  p.Step = static_cast<double>(state.Step);
  p.usable = ZeroOrInWindow(state.K) && PositiveInWindow(state.EpsilonX) && PositiveInWindow(state.EpsilonY) &&
             PositiveInWindow(state.Step);
  p.kExact = BitsOf(static_cast<Real>(p.K)) == BitsOf(state.K);
  p.kPowerOfTwo = BitsOf(state.K).significand == 1ull << 63;
}

inline const Parameters& CurrentParameters() {
  const Parameters& p = parameters;
  const __m128i changed = _mm_or_si128(
      _mm_or_si128(_mm_xor_si128(BytesOf(state.K), p.bytes[0]), _mm_xor_si128(BytesOf(state.EpsilonX), p.bytes[1])),
      _mm_or_si128(_mm_xor_si128(BytesOf(state.EpsilonY), p.bytes[2]), _mm_xor_si128(BytesOf(state.Step), p.bytes[3])));
  if (__builtin_expect(_mm_movemask_epi8(_mm_cmpeq_epi8(changed, _mm_setzero_si128())) != 0xFFFF, 0)) Refresh();
  return p;
}

// The fast step's body, compiled once for every x86-64 and once with AVX2 (which makes each
// Quad operation one instruction instead of two).
__attribute__((always_inline)) inline void FastBody() {
  const Parameters& p = CurrentParameters();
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
    while (!(d & kPass)) {
      if (!(d & kHalve) || !(h / 2 >= kWindowLow)) return fallBack(counts.uncertain);
      h = h / 2;
      hd = hd / 2;
      d = Judge(x, y, k, hd, epsHi, epsLo);
    }
  }
  if ((d & kHalve) || !(d & (kDouble | kHold))) return fallBack(counts.uncertain);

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

}  // namespace

FastStepCounts& FastStepStats() { return counts; }

void FastIntegrateStepSse2() { FastBody(); }
__attribute__((target("avx2"))) void FastIntegrateStepAvx2() { FastBody(); }

bool FastStepHasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

void FastIntegrateStep() {
  if (FastStepHasAvx2())
    FastIntegrateStepAvx2();
  else
    FastIntegrateStepSse2();
}

#endif
