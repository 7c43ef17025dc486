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
// On x86-64 the step is built twice, as the x87 build's is: for every x86-64 and with AVX2,
// chosen where the processor has it. The trial's operations and their doubles are the same in
// both (nothing is contracted), so are its decisions.
#include "model/soft_fast_step.h"

#ifdef VDP_SOFT_FAST_STEP

#include <cstdint>
#include <cstring>

#include "model/bounded_trial.h"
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

// The double nearest a Real that is 0 or normal within the double's normal range (the guards'
// range), ties to even: the top 53 bits of the significand, rounded by the 11 below them; a
// carry out of the top moves into the exponent field by itself. Other values give some
// double, which the guards then discard.
inline double NearestDouble(Real v) {
  const std::uint64_t m = v.Significand();
  const std::uint64_t e = v.SignExponent() & 0x7FFFu;
  std::uint64_t top = m >> 11;
  const std::uint64_t rest = m & 0x7FF;
  top += (rest > 0x400) | ((rest == 0x400) & top & 1);
  const std::uint64_t magnitude = m == 0 ? 0 : ((e - (kBias - 1023)) << 52) + (top - (std::uint64_t{1} << 52));
  const std::uint64_t bits = (static_cast<std::uint64_t>(v.SignExponent() >> 15) << 63) | magnitude;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Judge's answer when it proved nothing: its bound out of range, or no decision certain.
constexpr unsigned kUndecided = 0;

SoftFastStepCounts counts;

// K, the tolerances and Step change only now and then: their doubles and guards are kept with
// the words they came from, and a call compares the words in place of converting again. All
// zero words are four zeros, which fail the guards of the tolerances and Step.
struct Parameters {
  RealBits bits[4];  // K, EpsilonX, EpsilonY, Step
  double K, EpsilonX, EpsilonY, Step;
  unsigned usable;  // every guard holds
};
Parameters parameters{};

[[gnu::noinline, gnu::cold]] void Refresh() {
  Parameters& p = parameters;
  p.bits[0] = BitsOf(state.K);
  p.bits[1] = BitsOf(state.EpsilonX);
  p.bits[2] = BitsOf(state.EpsilonY);
  p.bits[3] = BitsOf(state.Step);
  p.K = NearestDouble(state.K);
  p.EpsilonX = NearestDouble(state.EpsilonX);
  p.EpsilonY = NearestDouble(state.EpsilonY);
  p.Step = NearestDouble(state.Step);
  p.usable = ZeroOrInWindowOf<kExponentK>(state.K) & PositiveInWindowOf<kExponentTolerance>(state.EpsilonX) &
             PositiveInWindowOf<kExponentTolerance>(state.EpsilonY) & PositiveInWindowOf<kExponentStep>(state.Step);
}

inline const Parameters& CurrentParameters() {
  const Parameters& p = parameters;
  // Without branches: the four are compared on every call.
  auto differs = [](const Real& v, const RealBits& b) {
    const RealBits a = BitsOf(v);
    return (a.significand ^ b.significand) | static_cast<std::uint64_t>(a.signExponent ^ b.signExponent);
  };
  if ((differs(state.K, p.bits[0]) | differs(state.EpsilonX, p.bits[1]) | differs(state.EpsilonY, p.bits[2]) |
       differs(state.Step, p.bits[3])) != 0) [[unlikely]]
    Refresh();
  return p;
}

const Real kLowestStep = RealFromBits(kBias - kExponentStep, std::uint64_t{1} << 63);

}  // namespace

SoftFastStepCounts& SoftFastStepStats() { return counts; }

namespace {

// The step's body, compiled for every machine and, on x86-64, once more with AVX2 (each Quad
// operation of the trial is then one instruction instead of two).
[[gnu::always_inline]] inline void SoftFastBody() {
  const Parameters& p = CurrentParameters();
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
  auto judge = [&]() __attribute__((always_inline)) { return Judge<true, kExponentStep>(x, y, k, hd, epsHi, epsLo); };
  unsigned d = judge();
  auto fallBack = [&] {
    ++(d == kUndecided ? counts.undecided : counts.uncertain);
    PlainIntegrateStep();
  };
  Real h = state.Step;
  while (!(d & kPass)) [[unlikely]] {
      if (!(d & kHalve) || !(h / 2 >= kLowestStep)) return fallBack();
      h = h / 2;
      hd = hd / 2;
      d = judge();
    }
  if ((d & kHalve) || !(d & (kDouble | kHold))) [[unlikely]]
    return fallBack();
  ++counts.fast;
  if (d & kDouble) h = h * 2;
  state.Step = h;
  AcceptedStep();
}

}  // namespace

#if defined(__x86_64__)
void SoftFastIntegrateStepSse2() { SoftFastBody(); }
[[gnu::target("avx2")]] void SoftFastIntegrateStepAvx2() { SoftFastBody(); }

bool SoftFastStepHasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

void SoftFastIntegrateStep() {
  if (SoftFastStepHasAvx2())
    SoftFastIntegrateStepAvx2();
  else
    SoftFastIntegrateStepSse2();
}
#else
void SoftFastIntegrateStep() { SoftFastBody(); }
#endif

#endif
