// The bounded double trial: the plain step's trial (model/integrator.cpp) in double
// precision, each value travelling with a bound on its magnitude, and what it proves about the
// decision of the 80-bit trial: halve, pass, double. It needs nothing of x86 but the vector
// extensions of the compiler (plain pairs of doubles where a target has no vector unit).
//
// Why the bound holds
// -------------------
// Write each trial output (ErrorX before its |.|, ErrorY likewise) as the formula evaluated
// exactly on the 80-bit inputs X, Y, h, K: E. Expanding every sum and product, E is a sum of
// terms t_i (products of inputs and of the constants 1/2, 1/6, 1/7, ...). Let A = sum |t_i|:
// the same formula evaluated on |inputs| with every subtraction made an addition.
//
// Rounded arithmetic puts one factor (1 + d), |d| <= u, on every term that passes through a
// rounded operation; a term collects at most R such factors, and then
//   |E80 - E| <= g(R, u80) A,  g(n, u) = n u / (1 - n u),  u80 = 2^-64.
// R is counted by the types below: a sum's terms come from one operand (R = max + 1), a
// product's from both (R = Ra + Rb + 1), a division by 6 or 7 adds 1, and the exact scalings
// (/2, 2., 4.) add 0. The double trial does the same from inputs converted to double, each
// conversion one more factor on every occurrence of the input in a term (C counts inputs as
// 1), and divides by 6 and 7 as products with the rounded reciprocals (2 factors each), so
//   |Ed - E| <= g(C, u53) A,  u53 = 2^-53.
// The double trial may group a product differently ((K·b)·r as b·(K·r)) and move exact
// scalings ((f·h)/2 as f·(h/2)): the terms stay the same, and so do R and C, since a product's
// count is the sum of its factors' counts plus one per multiplication in any grouping. The
// second lane of each Pair runs the |.| formula in double and gives Ah >= A (1 - g(C, u53)).
// Hence
//   |E80 - Ed| <= (g(R, u80) + g(C, u53)) / (1 - g(C, u53)) Ah <= G Ah,
// with G = (R u80 + C u53)(1 + 2^-20): the extra 2^-20 covers the g's denominators and the
// rounding of G Ah itself by far (n u < 2^-45 here). The types give R = 10 for x and 36 for
// y, C = 14 and 51 (half-step A, computed beside B in the same vector, is given B's larger
// counts: one more than its own on the way to X2 and Y2); the static_asserts below pin them,
// so a change of the formula that changes a count shows.
//
// The model (1 + d) needs every operation free of overflow and of inexact underflow.
// - Double: the sticky MXCSR flags of the call say whether any double operation overflowed,
//   underflowed inexactly or was invalid; then the call falls back. Where there are no flags
//   to read (wasm), the types prove it instead (see "Without flags" below).
// - 80 bits: the inputs are guarded to 0 or to magnitudes in [2^-kMinExponent, 2^kMaxExponent].
//   A nonzero input is then a multiple of 2^(-kMinExponent-63); sums keep the smaller such
//   quantum, products multiply them, exact scalings scale them, a division by 6 or 7 loses at
//   most 66 bits (its result is normal and a multiple of its own ulp). The types track this
//   quantum Q and assert that it stays above 2^-16445, the smallest subnormal, so every 80-bit
//   product and scaling is either exact or a normal rounding, and that the dividend of each
//   division is at least 2^(Q) >= 8 * 2^-16382, so each quotient is normal. A partial product
//   of the 80-bit grouping (K·b) has a quantum no smaller than the whole product's, as every
//   quantum here is at most 1. On the large side, each 80-bit value is within (1 + g) of its
//   exact value, which the abs lane bounds below 2^1024 when double did not overflow (times
//   |K| < 2^1000 for K·b): far from the 80-bit limit of 2^16384.
//
// The decisions. B = G' Ah with G' = G + 4 u53: Ed <= Ah (rounding is monotonic, so each
// computed |value| stays below its computed bound lane), so the 4 u53 Ah covers the rounding
// of lo = Ed - B and hi = Ed + B themselves; thus lo <= E80 <= hi. With m = 2^-40,
// Eps_d (1 - m) <= Eps <= Eps_d (1 + m) after rounding.
//   halve certainly:       lo > Eps_d (1 + m) on either axis;
//   pass certainly:        hi < Eps_d (1 - m) on both axes;
//   double certainly:      16 hi < Eps_d (1 - m) on either axis (16 E80 is exact);
//   not double certainly:  16 lo > Eps_d (1 + m) on both axes.
// Anything else is too close to call and runs the plain step.
//
// Without flags
// -------------
// - Overflow and invalid operations. Each bound lane is at least the magnitude of its value
//   lane (rounding is monotonic and |a ± b| <= |a| + |b|), and every value of the trial flows
//   into the final bound through sums and through products with nonnegative bound lanes. An
//   overflow makes its bound lane infinite, which makes the final bound infinite or NaN
//   (0·inf); the inputs are finite, so nothing else can be invalid. B < kBoundLimit, which the
//   decisions need anyway, therefore also proves that nothing overflowed.
// - Underflow. A sum never underflows inexactly (a sum of doubles below 2^-1022 is exact), so
//   only products count. A nonzero double input v with |v| >= 2^-E is a multiple of 2^(-E-52);
//   sums keep the smaller such quantum, products multiply them, exact scalings scale them, and
//   a division by 6 or 7 is a product with the reciprocal, a multiple of 2^-55. A product whose
//   exact value is a multiple of 2^-1074 is either exact (below 2^-1022 it is a subnormal) or
//   a normal rounding, and rounding keeps the quantum. The types track this quantum D beside
//   Q, and M, the smallest quantum of any product, scaling or quotient a value came through;
//   a step without flags asserts M >= -1074 for the guards it gives its inputs. Zero is a
//   multiple of every quantum. The bound's own product B = G' Ah is normal when Ah is 0 or at
//   least kBoundFloor, which Judge then tests beside the limit.
#pragma once

#include <algorithm>
#include <cstdint>

#include "model/real.h"

// The trial's vectors never cross a call: every function here is inlined into the fast steps.
// The compilers' note that four-lane vectors pass differently without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace trial {

// Value and bound lanes: {v, |v|-formula}; a Quad holds two such pairs, the trial's
// half-steps A and B side by side (they share every operation but their inputs).
typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));
typedef long long Bits __attribute__((vector_size(16)));

constexpr int kMinExponent = 1000;  // nonzero inputs at least 2^-1000
constexpr int kMaxExponent = 1000;  // and below 2^1000; tolerances and Step within both
constexpr int kSubnormalQuantum = -16445;
constexpr int kNormalMin = -16382;

// A trial value with its bound: the lanes {v, |v|-formula}, and for the bound R (roundings per
// term in 80 bits), C (the same in double, conversions included), Q (log2 of a quantum of the
// 80-bit value), D (log2 of a quantum of the double value) and M (the smallest D of a product,
// scaling or quotient on its way).
constexpr int kNoProduct = 0;  // M of a value that came through none
template <class V, int R, int C, int Q, int D, int M = kNoProduct>
struct Bounded {
  V p;
};
constexpr int kDoubleSubnormalQuantum = -1074;
constexpr int kReciprocalQuantum = -55;  // 1/6 and 1/7 in double: in [2^-3, 2^-2)

template <class V>
inline V Splat(double c) {
  return V{} + c;
}

template <class V, int R1, int C1, int Q1, int D1, int M1, int R2, int C2, int Q2, int D2, int M2>
inline auto operator+(Bounded<V, R1, C1, Q1, D1, M1> a, Bounded<V, R2, C2, Q2, D2, M2> b) {
  return Bounded<V, std::max(R1, R2) + 1, std::max(C1, C2) + 1, std::min(Q1, Q2), std::min(D1, D2), std::min(M1, M2)>{
      a.p + b.p};
}

// The bound lane adds: |a - b| <= |a| + |b|. Value lanes subtract, bound lanes add: one
// addsubpd in the AVX2 build.
inline Pair SubtractValues(Pair a, Pair b) { return __builtin_shufflevector(a - b, a + b, 0, 3); }
inline Quad SubtractValues(Quad a, Quad b) { return __builtin_shufflevector(a - b, a + b, 0, 5, 2, 7); }
template <class V, int R1, int C1, int Q1, int D1, int M1, int R2, int C2, int Q2, int D2, int M2>
inline auto operator-(Bounded<V, R1, C1, Q1, D1, M1> a, Bounded<V, R2, C2, Q2, D2, M2> b) {
  return Bounded<V, std::max(R1, R2) + 1, std::max(C1, C2) + 1, std::min(Q1, Q2), std::min(D1, D2), std::min(M1, M2)>{
      SubtractValues(a.p, b.p)};
}

template <class V, int R1, int C1, int Q1, int D1, int M1, int R2, int C2, int Q2, int D2, int M2>
inline auto operator*(Bounded<V, R1, C1, Q1, D1, M1> a, Bounded<V, R2, C2, Q2, D2, M2> b) {
  static_assert(Q1 + Q2 >= kSubnormalQuantum, "an 80-bit product could underflow inexactly");
  return Bounded<V, R1 + R2 + 1, C1 + C2 + 1, Q1 + Q2, D1 + D2, std::min({M1, M2, D1 + D2})>{a.p * b.p};
}

// Exact multiplication by 2^k.
template <int k, class V, int R, int C, int Q, int D, int M>
inline Bounded<V, R, C, Q + k, D + k, std::min(M, D + k)> Scale(Bounded<V, R, C, Q, D, M> a) {
  static_assert(Q + k >= kSubnormalQuantum, "an 80-bit scaling could be inexact");
  constexpr double factor = k >= 0 ? double(1u << (k >= 0 ? k : 0)) : 1.0 / double(1u << (k < 0 ? -k : 0));
  return {a.p * Splat<V>(factor)};
}

// Division by 6 or 7: one rounding in 80 bits; in double a product with the rounded
// reciprocal, two (a division would take four times as long on the trial's critical path).
template <int d, class V, int R, int C, int Q, int D, int M>
inline Bounded<V, R + 1, C + 2, Q - 66, D + kReciprocalQuantum, std::min(M, D + kReciprocalQuantum)> Divide(
    Bounded<V, R, C, Q, D, M> a) {
  static_assert(d == 6 || d == 7);
  static_assert(Q - 3 >= kNormalMin, "an 80-bit quotient could be subnormal");
  return {a.p * Splat<V>(1.0 / d)};
}

// Half-step A's value beside half-step B's: the pair carries the larger counts of the two
// and the smaller quanta, a bound for both.
template <int R1, int C1, int Q1, int D1, int M1, int R2, int C2, int Q2, int D2, int M2>
inline auto Join(Bounded<Pair, R1, C1, Q1, D1, M1> a, Bounded<Pair, R2, C2, Q2, D2, M2> b) {
  return Bounded<Quad, std::max(R1, R2), std::max(C1, C2), std::min(Q1, Q2), std::min(D1, D2), std::min(M1, M2)>{
      Quad{a.p[0], a.p[1], b.p[0], b.p[1]}};
}
template <int R, int C, int Q, int D, int M>
inline auto Widen(Bounded<Pair, R, C, Q, D, M> a) {
  return Join(a, a);
}
template <int R, int C, int Q, int D, int M>
inline Bounded<Pair, R, C, Q, D, M> Low(Bounded<Quad, R, C, Q, D, M> a) {
  return {Pair{a.p[0], a.p[1]}};
}
template <int R, int C, int Q, int D, int M>
inline Bounded<Pair, R, C, Q, D, M> High(Bounded<Quad, R, C, Q, D, M> a) {
  return {Pair{a.p[2], a.p[3]}};
}

// An input whose nonzero magnitudes are at least 2^-E: a multiple of 2^(-E-63) in 80 bits and
// of 2^(-E-52) in double.
template <int E, class V = Pair>
using InputOf = Bounded<V, 0, 1, -E - 63, -E - 52>;
using Input = InputOf<kMinExponent>;

template <int E = kMinExponent>
inline InputOf<E> In(double v) {
  return {Pair{v, __builtin_fabs(v)}};
}

// Step (at least 2^-E) and its exact power-of-two multiples. (f·h)/2 = f·(h/2), k1/2 = f·(h/4),
// 2·k2 = f·h and 4·k2 = f·(2h) exactly, so the scalings leave the critical path; the counts stay.
template <class V, int E = kMinExponent>
struct Steps {
  InputOf<E, V> h;
  decltype(Scale<-1>(InputOf<E, V>{})) half;
  decltype(Scale<-2>(InputOf<E, V>{})) quarter;
  decltype(Scale<1>(InputOf<E, V>{})) twice;
};
template <int E>
inline Steps<Pair, E> StepsOf(InputOf<E> h) {
  return {h, Scale<-1>(h), Scale<-2>(h), Scale<1>(h)};
}
template <int E>
inline Steps<Quad, E> Widen(const Steps<Pair, E>& s) {
  return {Widen(s.h), Widen(s.half), Widen(s.quarter), Widen(s.twice)};
}

// RhsY = ((K·b)·(1 − a·a)) − a, its product taken as b·(K·r): the same terms with the same
// number of rounding factors each (a product's count is the sum of its factors' counts plus
// one per multiplication, in any grouping), and K·r is ready before b.
template <class V, class KValue, class A>
inline auto KTimesR(KValue K, A a) {
  const auto q = a * a;
  const auto r = Bounded<V, 0, 0, 0, 0>{Splat<V>(1.0)} - q;  // 1 is a multiple of every quantum here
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
template <class XValue, class YValue, class H, class H4>
inline auto TrialX(XValue X, YValue Y, const H& h, const H4& h4) {
  const auto HalfBase = h.half + Y;
  const auto u1 = Join(Y, HalfBase);
  const auto u2 = Join(Y + h.h, h.half + HalfBase);
  const auto k2 = u2 * h4.half;
  const auto increments = Increment(u1 * h4.half, u2 * h4.twice, k2);
  const auto XMid = X + Low(increments);
  const auto X2 = XMid + High(increments);
  return Divide<7>(X2 - X);
}

// Trial half-steps of y, A and B at once: k1 = (f(u1, Y)·h)/2, k2 = (f(u2, Y + k1/2)·h)/2,
// k3 = (f(u2, (Y − k1) + 2·k2)·h)/2; returns their Increments.
template <class KValue, class YValue, class U1, class U2, class H4>
inline auto HalfStepsY(KValue K, U1 u1, U2 u2, YValue Y, const H4& h) {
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
template <class XValue, class YValue, class H, class H4, class KValue>
inline auto TrialY(XValue X, YValue Y, const H& h, const H4& h4, KValue K) {
  const auto HalfBase = h.half + X;
  const auto u1 = Join(X, HalfBase);
  const auto u2 = Join(X + h.h, h.half + HalfBase);
  const auto increments = HalfStepsY(Widen(K), u1, u2, Widen(Y), h4);
  const auto YMid = Y + Low(increments);
  const auto Y2 = YMid + High(increments);
  return Divide<7>(Y2 - Y);
}

template <class T>
struct Counts;
template <int R, int C, int Q, int D, int M>
struct Counts<Bounded<Pair, R, C, Q, D, M>> {
  static constexpr int r = R, c = C, q = Q, m = M;
};
using CountsX = Counts<decltype(TrialX(Input{}, Input{}, Steps<Pair>{}, Steps<Quad>{}))>;
using CountsY = Counts<decltype(TrialY(Input{}, Input{}, Steps<Pair>{}, Steps<Quad>{}, Input{}))>;
static_assert(CountsX::r == 10 && CountsX::c == 14, "rounding counts of the x trial");
static_assert(CountsY::r == 36 && CountsY::c == 51, "rounding counts of the y trial");

constexpr double kU80 = 1.0 / 18446744073709551616.0;  // 2^-64
constexpr double kU53 = 1.0 / 9007199254740992.0;      // 2^-53
constexpr double kSlack = 1.0 + 1.0 / 1048576.0;       // 1 + 2^-20
constexpr double kUp = 1.0 + 1.0 / 1099511627776.0;    // 1 + 2^-40
constexpr double kDown = 1.0 - 1.0 / 1099511627776.0;  // 1 - 2^-40
// G, plus 4 u53 so that Ed - B and Ed + B need no further allowance for their own rounding.
constexpr double kGX = (CountsX::r * kU80 + CountsX::c * kU53) * kSlack + 4 * kU53;
constexpr double kGY = (CountsY::r * kU80 + CountsY::c * kU53) * kSlack + 4 * kU53;
constexpr Pair kG = {kGX, kGY};
constexpr double kBoundLimit = 0x1p1000;
// G' < 2^-46 (asserted), so G' Ah >= 2^-1006 for Ah >= kBoundFloor: a normal product.
constexpr double kBoundFloor = 0x1p-960;
static_assert(kGX < 0x1p-46 && kGY < 0x1p-46);

// The 80-bit guards, on the exponent word (the value itself stays on the x87 path): 0, or a
// magnitude inside the window [2^-kMinExponent, 2^kMaxExponent). An invalid encoding with
// such an exponent makes the trial NaN, which decides nothing.
// Without branches: the guards of X and Y are taken on every call, and combined as bits.
inline unsigned Bit(bool b) { return b; }
inline bool InWindow(int word) {
  return static_cast<unsigned>(word - (0x3FFF - kMinExponent)) < kMinExponent + kMaxExponent;
}
// Positive and inside the window: the sign bit fails it.
inline bool PositiveInWindow(const Real& v) { return InWindow(BitsOf(v).signExponent); }
inline bool ZeroOrInWindow(const Real& v) {
  const RealBits bits = BitsOf(v);
  const int word = bits.signExponent & 0x7FFF;
  return Bit(InWindow(word)) | (Bit(word == 0) & Bit(bits.significand == 0));
}
// 2^-kMinExponent, the smallest magnitude inside the window: no Step halves below it.
const Real kWindowLow = RealFromBits(0x3FFF - kMinExponent, 1ull << 63);

// What one double trial proves about the 80-bit one, as bits.
enum : unsigned { kHalve = 1, kPass = 2, kDouble = 4, kHold = 8 };

// One trial in double at step hd (at least 2^-E), without branches, so that it interleaves with
// the x87 code. A step without flags asks for kFloored: Ah at least kBoundFloor or 0.
template <bool kFloored = false, int E = kMinExponent, class XValue, class YValue, class KValue>
__attribute__((always_inline)) inline unsigned Judge(XValue x, YValue y, KValue k, double hd, Pair epsHi, Pair epsLo) {
  const Steps<Pair, E> hs = StepsOf<E>(In<E>(hd));
  const Steps<Quad, E> hs4 = Widen(hs);
  const Pair vx = TrialX(x, y, hs, hs4).p;
  const Pair vy = TrialY(x, y, hs, hs4, k).p;
  const Pair e = {__builtin_fabs(vx[0]), __builtin_fabs(vy[0])};
  const Pair a = {vx[1], vy[1]};
  const Pair b = kG * a;
  const Pair lo = e - b, hi = e + b;
  constexpr Pair limit = {kBoundLimit, kBoundLimit};
  Bits bounded = b < limit;
  if constexpr (kFloored) {
    constexpr Pair floor = {kBoundFloor, kBoundFloor};
    bounded &= (a >= floor) | (a == Pair{});
  }
  const Bits halve = lo > epsHi, pass = hi < epsLo;
  const Bits grow = hi * 16.0 < epsLo, hold = lo * 16.0 > epsHi;
  // The value is read after every double operation of the trial (see FastBody in
  // model/fast_step.cpp).
  const unsigned ok = static_cast<unsigned>(bounded[0] & bounded[1]) & 1;
  const unsigned bits =
      (static_cast<unsigned>(halve[0] | halve[1]) & kHalve) | (static_cast<unsigned>(pass[0] & pass[1]) & kPass) |
      (static_cast<unsigned>(grow[0] | grow[1]) & kDouble) | (static_cast<unsigned>(hold[0] & hold[1]) & kHold);
  return ok ? bits : 0;
}

}  // namespace trial

#pragma GCC diagnostic pop
