// The fast IntegrateStep of the software Real: the plain step's results, bit for bit, with the
// trial in double.
//
// As in the x87 build's fast step, the trial's results are dropped and only its decisions
// count (halve, pass, double); the trial runs in double, each value travelling with a bound
// on its magnitude, and a decision is taken only when the bound proves that the 80-bit trial
// takes the same one. The accepted step is then made once, in the software Real, by the plain
// step's own code. Whenever a guard fails or a decision is too close to call, the call is left
// to PlainIntegrateStep, from the entry state, which nothing here has changed.
//
// Why the bound holds: the rounding counts R (80 bits) and C (double) and the bound
// G = (R u80 + C u53)(1 + 2^-20) are those of the x87 build's fast step, whose comment gives
// the argument; the formula is the same and the static_asserts pin the same counts. That
// argument needs every operation of both trials free of overflow and of inexact underflow.
// The x87 build reads the double unit's sticky flags for that; here there may be no flags
// (wasm has none), so both are proven instead, without flags on any build:
//
// - Overflow and invalid operations. Each bound lane is at least the magnitude of its value
//   lane (rounding is monotonic and |a ± b| <= |a| + |b|), and every value of the trial flows
//   into the final bound through sums and through products with nonnegative bound lanes. An
//   overflow makes its bound lane infinite, which makes the final bound infinite or NaN (0·inf);
//   the inputs are finite, so nothing else can be invalid. The decisions need the final bound
//   finite and below 2^1000 (kBoundLimit); otherwise the call falls back.
// - Underflow in double. A sum never underflows inexactly (a sum of doubles below 2^-1022 is
//   exact), so only products count. A nonzero double input v with |v| >= 2^-E is a multiple of
//   2^(-E-52); sums keep the smaller such quantum, products multiply them, exact scalings
//   scale them, and a division by 6 or 7 is a product with the reciprocal, a multiple of
//   2^-55. A product whose exact value is a multiple of 2^-1074 is either exact (below 2^-1022
//   it is a subnormal) or a normal rounding, and rounding keeps the quantum. The types track
//   this quantum D beside the 80-bit one and assert it at every product; the guards below
//   (kExponentXY and the like) are at the asserts' limit: lowering any one of them by a binade
//   fails an assert. A zero input is a multiple of every quantum. The bound's own product B = G' Ah is normal when Ah
//   is 0 or at least 2^-960 (kBoundFloor), which is tested with the limit.
// - 80 bits: the quantum Q as in the x87 build, from the same guards, far above its limits.
//
// The decisions from lo = Ed - B and hi = Ed + B against the tolerances, the halvings and the
// doubling are the x87 build's, with the tolerances and Step at least 2^-1000 and below
// 2^1000, and every halved Step at least 2^-kExponentStep.
#include "model/soft_fast_step.h"

#ifdef VDP_SOFT_FAST_STEP

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/integrator.h"
#include "model/state.h"

// Every vector stays inside this file.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Value and bound lanes: {v, |v|-formula}; a Quad holds two such pairs, the trial's
// half-steps A and B side by side (they share every operation but their inputs).
typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));
typedef long long Bits __attribute__((vector_size(16)));

constexpr int kSubnormalQuantum = -16445;
constexpr int kNormalMin = -16382;
constexpr int kDoubleSubnormalQuantum = -1074;
constexpr int kReciprocalQuantum = -55;  // 1/6 and 1/7 in double: in [2^-3, 2^-2)

// A trial value: its lanes, and for the bound R (roundings per term in 80 bits), C (the same
// in double, conversions included), Q (log2 of a quantum of the 80-bit value) and D (log2 of
// a quantum of the double value).
template <class V, int R, int C, int Q, int D>
struct Lane {
  V p;
};

template <class V>
inline V Splat(double c) {
  return V{} + c;
}

template <class V, int R1, int C1, int Q1, int D1, int R2, int C2, int Q2, int D2>
inline auto operator+(Lane<V, R1, C1, Q1, D1> a, Lane<V, R2, C2, Q2, D2> b) {
  return Lane<V, std::max(R1, R2) + 1, std::max(C1, C2) + 1, std::min(Q1, Q2), std::min(D1, D2)>{a.p + b.p};
}

// The bound lane adds: |a - b| <= |a| + |b|. Value lanes subtract, bound lanes add.
inline Pair SubtractValues(Pair a, Pair b) { return __builtin_shufflevector(a - b, a + b, 0, 3); }
inline Quad SubtractValues(Quad a, Quad b) { return __builtin_shufflevector(a - b, a + b, 0, 5, 2, 7); }
template <class V, int R1, int C1, int Q1, int D1, int R2, int C2, int Q2, int D2>
inline auto operator-(Lane<V, R1, C1, Q1, D1> a, Lane<V, R2, C2, Q2, D2> b) {
  return Lane<V, std::max(R1, R2) + 1, std::max(C1, C2) + 1, std::min(Q1, Q2), std::min(D1, D2)>{
      SubtractValues(a.p, b.p)};
}

template <class V, int R1, int C1, int Q1, int D1, int R2, int C2, int Q2, int D2>
inline auto operator*(Lane<V, R1, C1, Q1, D1> a, Lane<V, R2, C2, Q2, D2> b) {
  static_assert(Q1 + Q2 >= kSubnormalQuantum, "an 80-bit product could underflow inexactly");
  static_assert(D1 + D2 >= kDoubleSubnormalQuantum, "a double product could underflow inexactly");
  return Lane<V, R1 + R2 + 1, C1 + C2 + 1, Q1 + Q2, D1 + D2>{a.p * b.p};
}

// Exact multiplication by 2^k.
template <int k, class V, int R, int C, int Q, int D>
inline Lane<V, R, C, Q + k, D + k> Scale(Lane<V, R, C, Q, D> a) {
  static_assert(Q + k >= kSubnormalQuantum, "an 80-bit scaling could be inexact");
  static_assert(D + k >= kDoubleSubnormalQuantum, "a double scaling could be inexact");
  constexpr double factor = k >= 0 ? double(1u << (k >= 0 ? k : 0)) : 1.0 / double(1u << (k < 0 ? -k : 0));
  return {a.p * Splat<V>(factor)};
}

// Division by 6 or 7: one rounding in 80 bits; in double a product with the rounded
// reciprocal, two.
template <int d, class V, int R, int C, int Q, int D>
inline Lane<V, R + 1, C + 2, Q - 66, D + kReciprocalQuantum> Divide(Lane<V, R, C, Q, D> a) {
  static_assert(d == 6 || d == 7);
  static_assert(Q - 3 >= kNormalMin, "an 80-bit quotient could be subnormal");
  static_assert(D + kReciprocalQuantum >= kDoubleSubnormalQuantum, "a double quotient could underflow inexactly");
  return {a.p * Splat<V>(1.0 / d)};
}

// Half-step A's value beside half-step B's: the pair carries the larger counts of the two
// and the smaller quanta, a bound for both.
template <int R1, int C1, int Q1, int D1, int R2, int C2, int Q2, int D2>
inline auto Join(Lane<Pair, R1, C1, Q1, D1> a, Lane<Pair, R2, C2, Q2, D2> b) {
  return Lane<Quad, std::max(R1, R2), std::max(C1, C2), std::min(Q1, Q2), std::min(D1, D2)>{
      Quad{a.p[0], a.p[1], b.p[0], b.p[1]}};
}
template <int R, int C, int Q, int D>
inline auto Widen(Lane<Pair, R, C, Q, D> a) {
  return Join(a, a);
}
template <int R, int C, int Q, int D>
inline Lane<Pair, R, C, Q, D> Low(Lane<Quad, R, C, Q, D> a) {
  return {Pair{a.p[0], a.p[1]}};
}
template <int R, int C, int Q, int D>
inline Lane<Pair, R, C, Q, D> High(Lane<Quad, R, C, Q, D> a) {
  return {Pair{a.p[2], a.p[3]}};
}

// The guards: each input is 0 or at least 2^-E in magnitude (Step and the tolerances are
// positive), all below 2^kMaxExponent: X and Y 0 or from 2^-25 (3.0e-8), K 0 or from 2^-12
// (2.4e-4), Step from 2^-24 (6.0e-8). The asserts of the trial below fail if one is lowered.
constexpr int kExponentXY = 25;
constexpr int kExponentK = 12;
constexpr int kExponentStep = 24;
constexpr int kExponentTolerance = 1000;
constexpr int kMaxExponent = 1000;

// An input of at least 2^-E: a multiple of 2^(-E-63) in 80 bits, of 2^(-E-52) in double.
template <int E, class V = Pair>
using Input = Lane<V, 0, 1, -E - 63, -E - 52>;

template <int E>
inline Input<E> In(double v) {
  return {Pair{v, __builtin_fabs(v)}};
}

// Step and its exact power-of-two multiples. (f·h)/2 = f·(h/2), k1/2 = f·(h/4), 2·k2 = f·h
// and 4·k2 = f·(2h) exactly, so the scalings leave the critical path; the counts stay.
template <class V, int E = kExponentStep>
struct Steps {
  Lane<V, 0, 1, -E - 63, -E - 52> h;
  Lane<V, 0, 1, -E - 64, -E - 53> half;
  Lane<V, 0, 1, -E - 65, -E - 54> quarter;
  Lane<V, 0, 1, -E - 62, -E - 51> twice;
};
inline Steps<Pair> StepsOf(Input<kExponentStep> h) { return {h, Scale<-1>(h), Scale<-2>(h), Scale<1>(h)}; }
inline Steps<Quad> Widen(const Steps<Pair>& s) {
  return {Widen(s.h), Widen(s.half), Widen(s.quarter), Widen(s.twice)};
}

// RhsY = ((K·b)·(1 − a·a)) − a, its product taken as b·(K·r): the same terms with the same
// number of rounding factors each, and K·r is ready before b.
template <class V, class KLane, class A>
inline auto KTimesR(KLane K, A a) {
  const auto q = a * a;
  const auto r = Lane<V, 0, 0, 0, 0>{Splat<V>(1.0)} - q;
  return K * r;
}

// Increment = ((4·k2 + k1) + k3) / 6, given 4·k2.
template <class K1, class K4, class K3>
inline auto Increment(K1 k1, K4 fourK2, K3 k3) {
  auto sum = fourK2 + k1;
  return Divide<6>(sum + k3);
}

// The x trial: f = RhsX (returns its first argument), u = Y, v = X. Returns X2 − X over 7.
// Half-step A: k1 = (Y·h)/2, k2 = k3 = ((Y + h)·h)/2; half-step B, from HalfBase = h/2 + Y:
// k1 = (HalfBase·h)/2, k2 = k3 = ((h/2 + HalfBase)·h)/2. Both at once.
template <class X, class Y>
inline auto TrialX(X x, Y y, const Steps<Pair>& h, const Steps<Quad>& h4) {
  const auto HalfBase = h.half + y;
  const auto u1 = Join(y, HalfBase);
  const auto u2 = Join(y + h.h, h.half + HalfBase);
  const auto k2 = u2 * h4.half;
  const auto increments = Increment(u1 * h4.half, u2 * h4.twice, k2);
  const auto XMid = x + Low(increments);
  const auto X2 = XMid + High(increments);
  return Divide<7>(X2 - x);
}

// Trial half-steps of y, A and B at once: k1 = (f(u1, Y)·h)/2, k2 = (f(u2, Y + k1/2)·h)/2,
// k3 = (f(u2, (Y − k1) + 2·k2)·h)/2; returns their Increments.
template <class KLane, class YLane, class U1, class U2>
inline auto HalfStepsY(KLane K, U1 u1, U2 u2, YLane Y, const Steps<Quad>& h) {
  const auto kr1 = KTimesR<Quad>(K, u1);
  const auto kr2 = KTimesR<Quad>(K, u2);
  const auto f1 = Y * kr1 - u1;
  const auto k1 = f1 * h.half;
  const auto v2 = Y + f1 * h.quarter;
  const auto f2 = v2 * kr2 - u2;
  const auto v3 = (Y - k1) + f2 * h.h;
  const auto f3 = v3 * kr2 - u2;
  return Increment(k1, f2 * h.twice, f3 * h.half);
}

// The y trial: f = RhsY, u = X, v = Y; half-step A from X, B from HalfBase = h/2 + X.
// Returns Y2 − Y over 7.
template <class X, class Y, class K>
inline auto TrialY(X x, Y y, const Steps<Pair>& h, const Steps<Quad>& h4, K k) {
  const auto HalfBase = h.half + x;
  const auto u1 = Join(x, HalfBase);
  const auto u2 = Join(x + h.h, h.half + HalfBase);
  const auto increments = HalfStepsY(Widen(k), u1, u2, Widen(y), h4);
  const auto YMid = y + Low(increments);
  const auto Y2 = YMid + High(increments);
  return Divide<7>(Y2 - y);
}

using InputXY = Input<kExponentXY>;
using InputK = Input<kExponentK>;

template <class T>
struct Counts;
template <int R, int C, int Q, int D>
struct Counts<Lane<Pair, R, C, Q, D>> {
  static constexpr int r = R, c = C;
};
using CountsX = Counts<decltype(TrialX(InputXY{}, InputXY{}, Steps<Pair>{}, Steps<Quad>{}))>;
using CountsY = Counts<decltype(TrialY(InputXY{}, InputXY{}, Steps<Pair>{}, Steps<Quad>{}, InputK{}))>;
static_assert(CountsX::r == 10 && CountsX::c == 14, "rounding counts of the x trial");
static_assert(CountsY::r == 36 && CountsY::c == 51, "rounding counts of the y trial");

constexpr double kU80 = 1.0 / 18446744073709551616.0;  // 2^-64
constexpr double kU53 = 1.0 / 9007199254740992.0;      // 2^-53
constexpr double kSlack = 1.0 + 1.0 / 1048576.0;        // 1 + 2^-20
constexpr double kUp = 1.0 + 1.0 / 1099511627776.0;     // 1 + 2^-40
constexpr double kDown = 1.0 - 1.0 / 1099511627776.0;   // 1 - 2^-40
// G, plus 4 u53 so that Ed - B and Ed + B need no further allowance for their own rounding.
constexpr double kGX = (CountsX::r * kU80 + CountsX::c * kU53) * kSlack + 4 * kU53;
constexpr double kGY = (CountsY::r * kU80 + CountsY::c * kU53) * kSlack + 4 * kU53;
constexpr Pair kG = {kGX, kGY};
constexpr double kBoundLimit = 0x1p1000;
// G' < 2^-46, so G' Ah >= 2^-1006 for Ah >= kBoundFloor: a normal product.
constexpr double kBoundFloor = 0x1p-960;
static_assert(kGX < 0x1p-46 && kGY < 0x1p-46);

// The guards, from a Real's words: 0, or a normal magnitude in [2^-E, 2^kMaxExponent). An
// unnormal (integer bit clear) and a pseudo-subnormal fail them.
constexpr unsigned kBias = 0x3FFF;
// Without branches: the guards are combined as bits.
inline unsigned Bit(bool b) { return b; }
template <int E>
inline unsigned Normal(std::uint16_t signExponent, std::uint64_t significand) {
  return Bit(static_cast<unsigned>(signExponent - (kBias - E)) < static_cast<unsigned>(E + kMaxExponent)) &
         static_cast<unsigned>(significand >> 63);
}
template <int E>
inline unsigned Positive(Real v) {  // the sign bit fails it
  return Normal<E>(v.SignExponent(), v.Significand());
}
template <int E>
inline unsigned ZeroOrInRange(Real v) {
  const std::uint16_t word = v.SignExponent() & 0x7FFF;
  return Normal<E>(word, v.Significand()) | (Bit(word == 0) & Bit(v.Significand() == 0));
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

// What one double trial proves about the 80-bit one, as bits.
enum : unsigned { kHalve = 1, kPass = 2, kDouble = 4, kHold = 8, kBounded = 16 };

// One trial in double at step hd, without branches.
inline unsigned Judge(InputXY x, InputXY y, InputK k, double hd, Pair epsHi, Pair epsLo) {
  const Steps<Pair> hs = StepsOf(In<kExponentStep>(hd));
  const Steps<Quad> hs4 = Widen(hs);
  const Pair vx = TrialX(x, y, hs, hs4).p;
  const Pair vy = TrialY(x, y, hs, hs4, k).p;
  const Pair e = {__builtin_fabs(vx[0]), __builtin_fabs(vy[0])};
  const Pair a = {vx[1], vy[1]};
  const Pair b = kG * a;
  const Pair lo = e - b, hi = e + b;
  constexpr Pair limit = {kBoundLimit, kBoundLimit}, floor = {kBoundFloor, kBoundFloor};
  const Bits bounded = (a < limit) & ((a >= floor) | (a == Pair{}));
  const Bits halve = lo > epsHi, pass = hi < epsLo;
  const Bits grow = hi * 16.0 < epsLo, hold = lo * 16.0 > epsHi;
  const unsigned ok = static_cast<unsigned>(bounded[0] & bounded[1]) & 1;
  const unsigned bits = (static_cast<unsigned>(halve[0] | halve[1]) & kHalve) |
                        (static_cast<unsigned>(pass[0] & pass[1]) & kPass) |
                        (static_cast<unsigned>(grow[0] | grow[1]) & kDouble) |
                        (static_cast<unsigned>(hold[0] & hold[1]) & kHold);
  return ok ? bits | kBounded : 0;
}

SoftFastStepCounts counts;

const Real kLowestStep = RealFromBits(kBias - kExponentStep, std::uint64_t{1} << 63);

}  // namespace

SoftFastStepCounts& SoftFastStepStats() { return counts; }

void SoftFastIntegrateStep() {
  const unsigned guards = ZeroOrInRange<kExponentXY>(state.X) & ZeroOrInRange<kExponentXY>(state.Y) &
                          ZeroOrInRange<kExponentK>(state.K) & Positive<kExponentTolerance>(state.EpsilonX) &
                          Positive<kExponentTolerance>(state.EpsilonY) & Positive<kExponentStep>(state.Step);
  if (!guards) {
    ++counts.guarded;
    return PlainIntegrateStep();
  }
  const InputXY x = In<kExponentXY>(NearestDouble(state.X));
  const InputXY y = In<kExponentXY>(NearestDouble(state.Y));
  const InputK k = In<kExponentK>(NearestDouble(state.K));
  const Pair eps = {NearestDouble(state.EpsilonX), NearestDouble(state.EpsilonY)};
  const Pair epsHi = eps * kUp, epsLo = eps * kDown;
  double hd = NearestDouble(state.Step);
  unsigned d = Judge(x, y, k, hd, epsHi, epsLo);
  Real h = state.Step;
  while (!(d & kPass)) [[unlikely]] {
    if (!(d & kHalve) || !(h / 2 >= kLowestStep)) {
      ++(d & kBounded ? counts.uncertain : counts.unbounded);
      return PlainIntegrateStep();
    }
    h = h / 2;
    hd = hd / 2;
    d = Judge(x, y, k, hd, epsHi, epsLo);
  }
  if ((d & kHalve) || !(d & (kDouble | kHold))) [[unlikely]] {
    ++(d & kBounded ? counts.uncertain : counts.unbounded);
    return PlainIntegrateStep();
  }
  ++counts.fast;
  if (d & kDouble) h = h * 2;
  state.Step = h;
  AcceptedStep();
}

#endif
