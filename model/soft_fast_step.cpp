// The fast IntegrateStep of the software Real: the plain step's results, bit for bit, with the
// trial in double.
//
// As in the x87 build's fast step, the trial's results are dropped and only its decisions
// count (halve, pass, double): the bounded double trial (model/bounded_trial.h) decides where
// its bound proves that the 80-bit trial decides the same. The accepted step is then made
// once, in the software Real, by the plain step's own code. Whenever a guard fails or a
// decision is too close to call, the call is left to PlainIntegrateStep from the entry state,
// which nothing here has changed.
//
// The bound's argument needs every double operation free of overflow and of inexact
// underflow. There may be no floating-point flags to read (wasm has none), so this step reads
// none on any build: a bound below kBoundLimit proves that nothing overflowed, and the guards
// below prove that nothing underflowed inexactly (bounded_trial.h, "Without flags"): each
// input is zero or large enough that every product's quantum, tracked by the types, stays a
// multiple of 2^-1074, which the static_asserts check for these very guards. The 80-bit
// quantum argument holds from the same guards, far inside the x87 step's window. Tolerances
// and Step stay in [2^-1000, 2^1000), so their conversions and the products Eps (1 ± 2^-40)
// are normal; every halved Step stays at least 2^-kExponentStep.
//
// The parameter cache, the halving loop and the AVX2 choice are the x87 step's too
// (model/fast_step_decision.h).
#include "model/fast_step.h"

#ifdef VDP_SOFT_FAST_STEP

#include <cstdint>

#include "model/fast_step_decision.h"
#include "model/integrator.h"
#include "model/state.h"

namespace {

using namespace trial;

// The guards: each input is 0 or at least 2^-E in magnitude (Step and the tolerances are
// positive), all below 2^kMaxExponent: X and Y 0 or from 2^-25 (3.0e-8), K 0 or from 2^-12
// (2.4e-4), Step from 2^-24 (6.0e-8). They are at the asserts' limit: lowering any one of
// them by a binade fails the asserts below.
constexpr int kExponentXY = 25;
constexpr int kExponentK = 12;
constexpr int kExponentStep = 24;
constexpr int kExponentTolerance = kMinExponent;

using InputXY = InputOf<kExponentXY>;
using InputK = InputOf<kExponentK>;
using CountsSoftX =
    Counts<decltype(TrialX(InputXY{}, InputXY{}, Steps<Pair, kExponentStep>{}, Steps<Quad, kExponentStep>{}))>;
using CountsSoftY = Counts<decltype(TrialY(InputXY{}, InputXY{}, Steps<Pair, kExponentStep>{},
                                           Steps<Quad, kExponentStep>{}, InputK{}))>;
static_assert(CountsSoftX::m >= kDoubleSubnormalQuantum, "a double product of the x trial could underflow");
static_assert(CountsSoftY::m >= kDoubleSubnormalQuantum, "a double product of the y trial could underflow");
static_assert(CountsSoftX::r == CountsX::r && CountsSoftX::c == CountsX::c && CountsSoftY::r == CountsY::r &&
              CountsSoftY::c == CountsY::c);

// The guards, from a Real's words: 0, or a normal magnitude in the window [2^-E,
// 2^kMaxExponent). An unnormal (integer bit clear) and a pseudo-subnormal fail them.
constexpr unsigned kBias = 0x3FFF;
template <int E>
inline unsigned InWindowOf(std::uint16_t signExponent, std::uint64_t significand) {
  return Bit(static_cast<unsigned>(signExponent - (kBias - E)) < static_cast<unsigned>(E + kMaxExponent)) &
         static_cast<unsigned>(significand >> 63);
}
template <int E>
inline unsigned PositiveInWindowOf(Real v) {  // the sign bit fails it
  return InWindowOf<E>(v.SignExponent(), v.Significand());
}
template <int E>
inline unsigned ZeroOrInWindowOf(Real v) {
  const std::uint16_t word = v.SignExponent() & 0x7FFF;
  return InWindowOf<E>(word, v.Significand()) | (Bit(word == 0) & Bit(v.Significand() == 0));
}

FastStepCounts counts;
Parameters parameters;

// What the soft step needs of the parameters: their doubles and the guards' verdict.
[[gnu::noinline, gnu::cold]] void Refresh(Parameters& p) {
  p.K = NearestDouble(state.K);
  p.EpsilonX = NearestDouble(state.EpsilonX);
  p.EpsilonY = NearestDouble(state.EpsilonY);
  p.Step = NearestDouble(state.Step);
  p.usable = ZeroOrInWindowOf<kExponentK>(state.K) & PositiveInWindowOf<kExponentTolerance>(state.EpsilonX) &
             PositiveInWindowOf<kExponentTolerance>(state.EpsilonY) & PositiveInWindowOf<kExponentStep>(state.Step);
}

const Real kLowestStep = RealFromBits(kBias - kExponentStep, std::uint64_t{1} << 63);

// The step's body, compiled for every machine and, on x86-64, once more with AVX2.
[[gnu::always_inline]] inline void SoftFastBody() {
  const Parameters& p = CurrentParameters(parameters, Refresh);
  const unsigned guards = ZeroOrInWindowOf<kExponentXY>(state.X) & ZeroOrInWindowOf<kExponentXY>(state.Y) & p.usable;
  if (!guards) {
    ++counts.guarded;
    return PlainIntegrateStep();
  }
  const InputXY x = In<kExponentXY>(NearestDouble(state.X));
  const InputXY y = In<kExponentXY>(NearestDouble(state.Y));
  const InputK k = In<kExponentK>(p.K);
  const Pair eps = {p.EpsilonX, p.EpsilonY};
  const Pair epsHi = eps * kUp, epsLo = eps * kDown;
  double hd = p.Step;
  const auto judge = [&](double hd) __attribute__((always_inline)) {
    return Judge<true, kExponentStep>(x, y, k, hd, epsHi, epsLo);
  };
  unsigned d = judge(hd);
  Real h = state.Step;
  if (!Decide(d, h, hd, kLowestStep, judge)) [[unlikely]] {
    ++UnsettledCount(counts, d);
    return PlainIntegrateStep();
  }
  ++counts.fast;
  if (d & kDouble) h = h * 2;
  state.Step = h;
  AcceptedStep();
}

#if defined(__x86_64__)
void SoftFastIntegrateStepSse2() { SoftFastBody(); }
[[gnu::target("avx2")]] void SoftFastIntegrateStepAvx2() { SoftFastBody(); }
#endif

}  // namespace

FastStepCounts& FastStepStats() { return counts; }

#if defined(__x86_64__)
void FastIntegrateStep() { Dispatch<SoftFastIntegrateStepSse2, SoftFastIntegrateStepAvx2>(); }
std::span<const FastStepBuild> FastStepBuilds() {
  return BuildsOf<SoftFastIntegrateStepSse2, SoftFastIntegrateStepAvx2>();
}
#else
void FastIntegrateStep() { SoftFastBody(); }
std::span<const FastStepBuild> FastStepBuilds() {
  static const FastStepBuild builds[] = {{"soft", FastIntegrateStep}};
  return builds;
}
#endif

#endif
