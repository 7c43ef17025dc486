// What the two fast steps (model/fast_step.cpp on the x87, model/soft_fast_step.cpp on the
// software Real) decide alike: the parameter cache, the halving loop over the bounded trial's
// decisions, the counts of how each call went, and the choice of the AVX2 build.
#pragma once

#include <span>

#if defined(__x86_64__) && !VDP_SOFT_REAL
#include <emmintrin.h>
#endif

#include "model/bounded_trial.h"
#include "model/fast_step.h"
#include "model/real.h"
#include "model/state.h"

namespace trial {

// How the cache keeps a parameter's bits and compares them with the state's.
#if defined(__x86_64__) && !VDP_SOFT_REAL
// The x87 value's 10 bytes in one SSE register, the 6 bytes after them cleared: one load and
// one operation a value. Taken apart into an 8-byte and a 2-byte word, the four cost twice the
// loads and several times the operations at the head of every call, all before its branch:
// the bare step hides them, but the program's loop with its observers ran a sixth slower.
using ParameterWord = __m128i;
inline __m128i WordOf(const Real& v) {
  const __m128i tenBytes = _mm_set_epi16(0, 0, 0, -1, -1, -1, -1, -1);
  return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&v)), tenBytes);
}
inline __m128i Differs(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }
inline __m128i Either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
inline bool AnySet(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0xFFFF; }
#else
// The software Real's two words, folded into one: nonzero where they differ.
using ParameterWord = RealBits;
inline RealBits WordOf(const Real& v) { return BitsOf(v); }
inline std::uint64_t Differs(const RealBits& a, const RealBits& b) {
  return (a.significand ^ b.significand) | static_cast<std::uint64_t>(a.signExponent ^ b.signExponent);
}
inline std::uint64_t Either(std::uint64_t a, std::uint64_t b) { return a | b; }
inline bool AnySet(std::uint64_t v) { return v != 0; }
#endif

// K, the tolerances and Step change only now and then: what the step needs of them (their
// doubles, whether they pass the guards, the form of K) is kept with the bits they came from,
// and a call compares the four values' bits in place of converting again. All zero bits are
// four zeros, which fail the guards of the tolerances and Step, and a zero K is its double:
// the zeroed cache is the refreshed one.
struct Parameters {
  ParameterWord words[4]{};  // K, EpsilonX, EpsilonY, Step
  double K = 0, EpsilonX = 0, EpsilonY = 0, Step = 0;
  unsigned usable = 0;       // every guard holds
  bool kExact = true;        // K is the double K
  bool kPowerOfTwo = false;  // K = ±2^k
};

// The cache, refreshed by refresh(p) when a value changed. Without branches but the last: the
// four are compared on every call.
template <class Refresh>
[[gnu::always_inline]] inline const Parameters& CurrentParameters(Parameters& p, Refresh refresh) {
  if (AnySet(Either(Either(Differs(WordOf(state.K), p.words[0]), Differs(WordOf(state.EpsilonX), p.words[1])),
                    Either(Differs(WordOf(state.EpsilonY), p.words[2]), Differs(WordOf(state.Step), p.words[3])))))
      [[unlikely]] {
    p.words[0] = WordOf(state.K);
    p.words[1] = WordOf(state.EpsilonX);
    p.words[2] = WordOf(state.EpsilonY);
    p.words[3] = WordOf(state.Step);
    p.kPowerOfTwo = BitsOf(state.K).significand == std::uint64_t{1} << 63;
    refresh(p);
  }
  return p;
}

// The plain step's halving loop on the trial's decisions. d is the decision for the entry
// Step, h and hd that Step as a Real and as a double; judge(hd) decides again for a halved
// one. While the trial says the step fails, h and hd halve, as the plain step's Step does.
// False when a decision is neither a certain halving nor a certain pass, or a halving would go
// below lowest; true when d is a certain pass for the Step h.
template <class Judge>
[[gnu::always_inline]] inline bool Halve(unsigned& d, Real& h, double& hd, const Real& lowest, Judge judge) {
  while (!(d & kPass)) {
    if (!(d & kHalve) || !(h / 2 >= lowest)) return false;
    h = h / 2;
    hd = hd / 2;
    d = judge(hd);
  }
  return true;
}

// Whether a pass settles the call: certainly no halving, and certainly either a doubling or
// none.
inline bool Settled(unsigned d) { return !(d & kHalve) && (d & (kDouble | kHold)); }

// Both: the call's decision, taken by the trial alone, and then held in d.
template <class Judge>
[[gnu::always_inline]] inline bool Decide(unsigned& d, Real& h, double& hd, const Real& lowest, Judge judge) {
  return Halve(d, h, hd, lowest, judge) && Settled(d);
}

// Judge's answer when it proved nothing: its bound out of range, or no decision certain.
constexpr unsigned kUndecided = 0;

// The count of a call that Decide could not settle.
inline unsigned long long& UnsettledCount(FastStepCounts& counts, unsigned d) {
  return d == kUndecided ? counts.undecided : counts.uncertain;
}

#if defined(__x86_64__)
inline bool HasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

// On x86-64 a step is built twice from one body: for every x86-64, and with AVX2 (each Quad
// operation of the trial is then one instruction instead of two), chosen where the processor
// has it. The trial's operations and their doubles are the same in both (nothing is
// contracted), so are its decisions.
template <void (*Sse2)(), void (*Avx2)()>
inline void Dispatch() {
  if (HasAvx2())
    Avx2();
  else
    Sse2();
}
template <void (*Sse2)(), void (*Avx2)()>
inline std::span<const FastStepBuild> BuildsOf() {
  static const FastStepBuild builds[] = {{"SSE2", Sse2}, {"AVX2", Avx2}};
  return {builds, HasAvx2() ? 2u : 1u};
}
#endif

}  // namespace trial
