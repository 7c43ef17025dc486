// The fast IntegrateStep: the plain step's results, bit for bit, with the trial in double.
//
// The trial's results are dropped; only its decisions count: halve, pass, double. Here the
// trial runs in double precision, each value travelling with a bound on its magnitude, and a
// decision is taken only when the bound proves that the 80-bit trial takes the same one.
// Otherwise, and whenever a guard fails, the call is left to PlainIntegrateStep from the
// entry state. The accepted step runs in 80 bits with the entry Step while the trial decides
// (the two are independent), as x87 code that keeps every value on the register stack, and
// writes X and Y at once; they are put back for a fallback, and the step is made again only
// if Step changed. The trial's half-steps A and B share one four-lane vector; an AVX2 build is
// chosen at run time where it exists.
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
//   underflowed inexactly or was invalid; then the call falls back.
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
#include "model/fast_step.h"

#ifdef VDP_FAST_STEP

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "model/integrator.h"
#include "model/state.h"

// Every vector stays inside this file, so the note that 32-byte vectors pass differently
// without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Value and bound lanes: {v, |v|-formula}; a Quad holds two such pairs, the trial's
// half-steps A and B side by side (they share every operation but their inputs).
typedef double Pair __attribute__((vector_size(16)));
typedef double Quad __attribute__((vector_size(32)));
typedef long long Bits __attribute__((vector_size(16)));

constexpr int kMinExponent = 1000;  // nonzero inputs at least 2^-1000
constexpr int kMaxExponent = 1000;  // and below 2^1000; tolerances and Step within both
constexpr int kSubnormalQuantum = -16445;
constexpr int kNormalMin = -16382;

// A trial value: its lanes, and for the bound R (roundings per term in 80 bits), C (the same
// in double, conversions included) and Q (log2 of a quantum of the 80-bit value).
template <class V, int R, int C, int Q>
struct Lane {
  V p;
};

template <class V>
inline V Splat(double c) {
  return V{} + c;
}

template <class V, int R1, int C1, int Q1, int R2, int C2, int Q2>
inline auto operator+(Lane<V, R1, C1, Q1> a, Lane<V, R2, C2, Q2> b) {
  return Lane<V, std::max(R1, R2) + 1, std::max(C1, C2) + 1, std::min(Q1, Q2)>{a.p + b.p};
}

// The bound lane adds: |a - b| <= |a| + |b|. Value lanes subtract, bound lanes add: one
// addsubpd in the AVX2 build.
inline Pair SubtractValues(Pair a, Pair b) { return __builtin_shufflevector(a - b, a + b, 0, 3); }
inline Quad SubtractValues(Quad a, Quad b) { return __builtin_shufflevector(a - b, a + b, 0, 5, 2, 7); }
template <class V, int R1, int C1, int Q1, int R2, int C2, int Q2>
inline auto operator-(Lane<V, R1, C1, Q1> a, Lane<V, R2, C2, Q2> b) {
  return Lane<V, std::max(R1, R2) + 1, std::max(C1, C2) + 1, std::min(Q1, Q2)>{SubtractValues(a.p, b.p)};
}

template <class V, int R1, int C1, int Q1, int R2, int C2, int Q2>
inline auto operator*(Lane<V, R1, C1, Q1> a, Lane<V, R2, C2, Q2> b) {
  static_assert(Q1 + Q2 >= kSubnormalQuantum, "an 80-bit product could underflow inexactly");
  return Lane<V, R1 + R2 + 1, C1 + C2 + 1, Q1 + Q2>{a.p * b.p};
}

// Exact multiplication by 2^k.
template <int k, class V, int R, int C, int Q>
inline Lane<V, R, C, Q + k> Scale(Lane<V, R, C, Q> a) {
  static_assert(Q + k >= kSubnormalQuantum, "an 80-bit scaling could be inexact");
  constexpr double factor = k >= 0 ? double(1u << (k >= 0 ? k : 0)) : 1.0 / double(1u << (k < 0 ? -k : 0));
  return {a.p * Splat<V>(factor)};
}

// Division by 6 or 7: one rounding in 80 bits; in double a product with the rounded
// reciprocal, two (a division would take four times as long on the trial's critical path).
template <int d, class V, int R, int C, int Q>
inline Lane<V, R + 1, C + 2, Q - 66> Divide(Lane<V, R, C, Q> a) {
  static_assert(d == 6 || d == 7);
  static_assert(Q - 3 >= kNormalMin, "an 80-bit quotient could be subnormal");
  return {a.p * Splat<V>(1.0 / d)};
}

// Half-step A's value beside half-step B's: the pair carries the larger counts of the two
// and the smaller quantum, a bound for both.
template <int R1, int C1, int Q1, int R2, int C2, int Q2>
inline auto Join(Lane<Pair, R1, C1, Q1> a, Lane<Pair, R2, C2, Q2> b) {
  return Lane<Quad, std::max(R1, R2), std::max(C1, C2), std::min(Q1, Q2)>{Quad{a.p[0], a.p[1], b.p[0], b.p[1]}};
}
template <int R, int C, int Q>
inline auto Widen(Lane<Pair, R, C, Q> a) {
  return Join(a, a);
}
template <int R, int C, int Q>
inline Lane<Pair, R, C, Q> Low(Lane<Quad, R, C, Q> a) {
  return {Pair{a.p[0], a.p[1]}};
}
template <int R, int C, int Q>
inline Lane<Pair, R, C, Q> High(Lane<Quad, R, C, Q> a) {
  return {Pair{a.p[2], a.p[3]}};
}

constexpr int kInputQuantum = -kMinExponent - 63;
using Input = Lane<Pair, 0, 1, kInputQuantum>;

inline Input In(double v) { return {Pair{v, __builtin_fabs(v)}}; }

// Step and its exact power-of-two multiples. (f·h)/2 = f·(h/2), k1/2 = f·(h/4), 2·k2 = f·h
// and 4·k2 = f·(2h) exactly, so the scalings leave the critical path; the counts stay.
template <class V>
struct Steps {
  Lane<V, 0, 1, kInputQuantum> h;
  Lane<V, 0, 1, kInputQuantum - 1> half;
  Lane<V, 0, 1, kInputQuantum - 2> quarter;
  Lane<V, 0, 1, kInputQuantum + 1> twice;
};
inline Steps<Pair> StepsOf(Input h) { return {h, Scale<-1>(h), Scale<-2>(h), Scale<1>(h)}; }
inline Steps<Quad> Widen(const Steps<Pair>& s) {
  return {Widen(s.h), Widen(s.half), Widen(s.quarter), Widen(s.twice)};
}

// RhsY = ((K·b)·(1 − a·a)) − a, its product taken as b·(K·r): the same terms with the same
// number of rounding factors each (a product's count is the sum of its factors' counts plus
// one per multiplication, in any grouping), and K·r is ready before b.
template <class V, class KLane, class A>
inline auto KTimesR(KLane K, A a) {
  const auto q = a * a;
  const auto r = Lane<V, 0, 0, 0>{Splat<V>(1.0)} - q;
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
inline auto TrialX(Input X, Input Y, const Steps<Pair>& h, const Steps<Quad>& h4) {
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
inline auto TrialY(Input X, Input Y, const Steps<Pair>& h, const Steps<Quad>& h4, Input K) {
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
template <int R, int C, int Q>
struct Counts<Lane<Pair, R, C, Q>> {
  static constexpr int r = R, c = C, q = Q;
};
using CountsX = Counts<decltype(TrialX(Input{}, Input{}, Steps<Pair>{}, Steps<Quad>{}))>;
using CountsY = Counts<decltype(TrialY(Input{}, Input{}, Steps<Pair>{}, Steps<Quad>{}, Input{}))>;
static_assert(CountsX::r == 10 && CountsX::c == 14, "rounding counts of the x trial");
static_assert(CountsY::r == 36 && CountsY::c == 51, "rounding counts of the y trial");

constexpr double kU80 = 1.0 / 18446744073709551616.0;  // 2^-64
constexpr double kU53 = 1.0 / 9007199254740992.0;      // 2^-53
constexpr double kSlack = 1.0 + 1.0 / 1048576.0;        // 1 + 2^-20
constexpr double kUp = 1.0 + 1.0 / 1099511627776.0;     // 1 + 2^-40
constexpr double kDown = 1.0 - 1.0 / 1099511627776.0;   // 1 - 2^-40
// G, plus 4 u53 so that Ed - B and Ed + B need no further allowance for their own rounding.
constexpr Pair kG = {(CountsX::r * kU80 + CountsX::c * kU53) * kSlack + 4 * kU53,
                     (CountsY::r * kU80 + CountsY::c * kU53) * kSlack + 4 * kU53};
constexpr double kBoundLimit = 0x1p1000;

// The 80-bit guards, read from the exponent word in memory (the value itself stays on the
// x87 path): 0, or a magnitude in [2^-kMinExponent, 2^kMaxExponent). An invalid encoding with
// such an exponent makes the trial NaN, which decides nothing.
inline int ExponentOf(const Real* v) {
  std::uint16_t word;
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(v) + 8, 2);
  return word;
}
inline std::uint64_t SignificandOf(const Real* v) {
  std::uint64_t significand;
  std::memcpy(&significand, v, 8);
  return significand;
}
// Without branches: the guards of X and Y are taken on every call, and combined as bits.
inline unsigned Bit(bool b) { return b; }
inline bool Normal(int word) { return static_cast<unsigned>(word - (0x3FFF - kMinExponent)) < kMinExponent + kMaxExponent; }
inline bool Positive(const Real* v) { return Normal(ExponentOf(v)); }  // the sign bit fails it
inline bool InRange(const Real* v) {
  const int word = ExponentOf(v) & 0x7FFF;
  return Bit(Normal(word)) | (Bit(word == 0) & Bit(SignificandOf(v) == 0));
}
const Real kLowest = RealFromBits(0x3FFF - kMinExponent, 1ull << 63);

// What one double trial proves about the 80-bit one, as bits.
enum : unsigned { kHalve = 1, kPass = 2, kDouble = 4, kHold = 8 };

// One trial in double at step hd, without branches, so that it interleaves with the x87 code.
__attribute__((always_inline)) inline unsigned Judge(Input x, Input y, Input k, double hd, Pair epsHi, Pair epsLo) {
  const Steps<Pair> hs = StepsOf(In(hd));
  const Steps<Quad> hs4 = Widen(hs);
  const Pair vx = TrialX(x, y, hs, hs4).p;
  const Pair vy = TrialY(x, y, hs, hs4, k).p;
  const Pair e = {__builtin_fabs(vx[0]), __builtin_fabs(vy[0])};
  const Pair a = {vx[1], vy[1]};
  const Pair b = kG * a;
  const Pair lo = e - b, hi = e + b;
  constexpr Pair limit = {kBoundLimit, kBoundLimit};
  const Bits bounded = b < limit;
  const Bits halve = lo > epsHi, pass = hi < epsLo;
  const Bits grow = hi * 16.0 < epsLo, hold = lo * 16.0 > epsHi;
  // The value is read after every double operation of the trial (see FastIntegrateStep).
  const unsigned ok = static_cast<unsigned>(bounded[0] & bounded[1]) & 1;
  const unsigned bits = (static_cast<unsigned>(halve[0] | halve[1]) & kHalve) |
                        (static_cast<unsigned>(pass[0] & pass[1]) & kPass) |
                        (static_cast<unsigned>(grow[0] | grow[1]) & kDouble) |
                        (static_cast<unsigned>(hold[0] & hold[1]) & kHold);
  return ok ? bits : 0;
}

// The 80-bit accepted step, in the plain step's grouping, as x87 code that keeps every value
// on the register stack: copies by fld, reordering by fxch, the constants as float operands.
// Each arithmetic line names the operation it rounds; the stack after it follows, top first
// (v' is a copy of v about to be overwritten). x is the new X, the u of the y step.
//
// Four power-of-two scalings are moved off the critical chain, exactly: 4·(u·h) = u·(4h),
// (f·h)/2 = f·(h/2), 2·(f·h) = f·(2h) and 4·(f·h) = 2·(f·(2h)). Rounding commutes with a
// scaling by 2^k unless a value leaves the normal range without being exact. With the guarded
// inputs (0, or magnitudes in [2^-kMinExponent, 2^kMaxExponent]) the quantum argument above
// gives every product so moved a quantum of at least 2^-14088 (f·h of k2, the deepest; f·h of
// k1 2^-7575, u·h of x 2^-2127) and a magnitude below 2^13030: each is exact or a normal
// rounding, with or without its scaling, and none overflows. The same holds for K·b with
// K = ±2^k below (quantum at least 2^-15087, magnitude below 2^14030).
struct Point {
  Real X, Y;
};
// X and Y as the asm loads them, rounded to double for the trial.
struct Doubles {
  double x, y;
};

const float kHalf = 0.5f, kOne = 1.0f, kTwo = 2.0f, kFour = 4.0f, kSix = 6.0f;

// x: k1 = Y·h; k2 = (h/2 + Y)·h; k3 = (Y + h)·h; x = X + ((4·k2 + k1) + k3)/6.
// y, from x: k1 = RhsY(x, Y)·h; k2 = RhsY(h/2 + x, Y + k1/2)·h;
// k3 = RhsY(x + h, (Y − k1) + 2·k2)·h; Y + ((4·k2 + k1) + k3)/6, with
// RhsY(a, b) = ((K·b)·(1 − a·a)) − a.
// The listing of the general form, K loaded by LOAD_K: fldt for a Real, fldl for a K that is
// exactly a double (the 80-bit load is microcoded, and the loop's loads of 80 bits count).
#define FULL_STEP_ASM(LOAD_K) \
      "fldt %[h]\n\t"           /* [h] */ \
      "fldt %[Y]\n\t"           /* [y h] */ \
      "fstl %[yd]\n\t"          /* Y as double, for the trial  [y h] */ \
      "fld %%st(1)\n\t"         /* [h' y h] */ \
      "fmuls %[kHalf]\n\t"      /* h/2  [hh y h] */ \
      "fld %%st\n\t"            /* [hh' hh y h] */ \
      "fadd %%st(2), %%st\n\t"  /* h/2 + Y  [xu2 hh y h] */ \
      "fld %%st(3)\n\t"         /* [h' xu2 hh y h] */ \
      "fmuls %[kFour]\n\t"      /* 4h  [h4 xu2 hh y h] */ \
      "fmulp %%st, %%st(1)\n\t" /* 4·k2 = 4·((h/2 + Y)·h)  [xk2x4 hh y h] */ \
      "fld %%st(2)\n\t"         /* [y' xk2x4 hh y h] */ \
      "fmul %%st(4), %%st\n\t"  /* k1 = Y·h  [xk1 xk2x4 hh y h] */ \
      "faddp %%st, %%st(1)\n\t" /* 4·k2 + k1  [xs1 hh y h] */ \
      "fld %%st(2)\n\t"         /* [y' xs1 hh y h] */ \
      "fadd %%st(4), %%st\n\t"  /* Y + h  [xu3 xs1 hh y h] */ \
      "fmul %%st(4), %%st\n\t"  /* k3 = (Y + h)·h  [xk3 xs1 hh y h] */ \
      "faddp %%st, %%st(1)\n\t" /* (4·k2 + k1) + k3  [xs2 hh y h] */ \
      "fdivs %[kSix]\n\t"       /* ((4·k2 + k1) + k3)/6  [xs hh y h] */ \
      "fldt %[X]\n\t"           /* [x0 xs hh y h] */ \
      "fstl %[xd]\n\t"          /* X as double, for the trial  [x0 xs hh y h] */ \
      "faddp %%st, %%st(1)\n\t" /* x = X + ((4·k2 + k1) + k3)/6  [nx hh y h] */ \
      LOAD_K " %[K]\n\t"         /* [k nx hh y h] */ \
      "fld %%st\n\t"            /* [k' k nx hh y h] */ \
      "fmul %%st(4), %%st\n\t"  /* K·Y  [p1 k nx hh y h] */ \
      "fld %%st(2)\n\t"         /* [nx' p1 k nx hh y h] */ \
      "fmul %%st, %%st\n\t"     /* x·x  [q1 p1 k nx hh y h] */ \
      "fsubrs %[kOne]\n\t"      /* 1 − x·x  [r1 p1 k nx hh y h] */ \
      "fmulp %%st, %%st(1)\n\t" /* (K·Y)·(1 − x·x)  [s1 k nx hh y h] */ \
      "fld %%st(3)\n\t"         /* [hh' s1 k nx hh y h] */ \
      "fadd %%st(3), %%st\n\t"  /* h/2 + x  [yu2 s1 k nx hh y h] */ \
      "fld %%st(3)\n\t"         /* [nx' yu2 s1 k nx hh y h] */ \
      "fadd %%st(7), %%st\n\t"  /* x + h  [yu3 yu2 s1 k nx hh y h] */ \
      "fxch %%st(2)\n\t"        /* [s1 yu2 yu3 k nx hh y h] */ \
      "fsub %%st(4), %%st\n\t"  /* RhsY(x, Y)  [f1 yu2 yu3 k nx hh y h] */ \
      "fxch %%st(4)\n\t"        /* [nx yu2 yu3 k f1 hh y h] */ \
      "fstpt %[outX]\n\t"       /* [yu2 yu3 k f1 hh y h] */ \
      "fld %%st\n\t"            /* [yu2' yu2 yu3 k f1 hh y h] */ \
      "fmul %%st, %%st\n\t"     /* (h/2 + x)²  [q2 yu2 yu3 k f1 hh y h] */ \
      "fsubrs %[kOne]\n\t"      /* 1 − (h/2 + x)²  [r2 yu2 yu3 k f1 hh y h] */ \
      "fxch %%st(5)\n\t"        /* [hh yu2 yu3 k f1 r2 y h] */ \
      "fmul %%st(4), %%st\n\t"  /* k1/2 = (RhsY(x, Y)·h)/2  [hk1 yu2 yu3 k f1 r2 y h] */ \
      "fadd %%st(6), %%st\n\t"  /* Y + k1/2  [yv2 yu2 yu3 k f1 r2 y h] */ \
      "fxch %%st(4)\n\t"        /* [f1 yu2 yu3 k yv2 r2 y h] */ \
      "fmul %%st(7), %%st\n\t"  /* k1 = RhsY(x, Y)·h  [yk1 yu2 yu3 k yv2 r2 y h] */ \
      "fxch %%st(4)\n\t"        /* [yv2 yu2 yu3 k yk1 r2 y h] */ \
      "fmul %%st(3), %%st\n\t"  /* K·(Y + k1/2)  [p2 yu2 yu3 k yk1 r2 y h] */ \
      "fmulp %%st, %%st(5)\n\t" /* (K·(Y + k1/2))·(1 − (h/2 + x)²)  [yu2 yu3 k yk1 s2 y h] */ \
      "fxch %%st(4)\n\t"        /* [s2 yu3 k yk1 yu2 y h] */ \
      "fsub %%st(4), %%st\n\t"  /* RhsY(h/2 + x, Y + k1/2)  [f2 yu3 k yk1 yu2 y h] */ \
      "fstp %%st(4)\n\t"        /* [yu3 k yk1 f2 y h] */ \
      "fld %%st(5)\n\t"         /* [h' yu3 k yk1 f2 y h] */ \
      "fadd %%st, %%st\n\t"     /* 2h  [h2 yu3 k yk1 f2 y h] */ \
      "fmulp %%st, %%st(4)\n\t" /* 2·k2 = 2·(RhsY(h/2 + x, Y + k1/2)·h)  [yu3 k yk1 tk2 y h] */ \
      "fld %%st(4)\n\t"         /* [y' yu3 k yk1 tk2 y h] */ \
      "fsub %%st(3), %%st\n\t"  /* Y − k1  [ym yu3 k yk1 tk2 y h] */ \
      "fadd %%st(4), %%st\n\t"  /* (Y − k1) + 2·k2  [yv3 yu3 k yk1 tk2 y h] */ \
      "fld %%st(1)\n\t"         /* [yu3' yv3 yu3 k yk1 tk2 y h] */ \
      "fmul %%st, %%st\n\t"     /* (x + h)²  [q3 yv3 yu3 k yk1 tk2 y h] */ \
      "fsubrs %[kOne]\n\t"      /* 1 − (x + h)²  [r3 yv3 yu3 k yk1 tk2 y h] */ \
      "fxch %%st(3)\n\t"        /* [k yv3 yu3 r3 yk1 tk2 y h] */ \
      "fmulp %%st, %%st(1)\n\t" /* K·((Y − k1) + 2·k2)  [p3 yu3 r3 yk1 tk2 y h] */ \
      "fxch %%st(4)\n\t"        /* [tk2 yu3 r3 yk1 p3 y h] */ \
      "fmuls %[kTwo]\n\t"       /* 4·k2 = 2·(2·k2)  [fk2 yu3 r3 yk1 p3 y h] */ \
      "faddp %%st, %%st(3)\n\t" /* 4·k2 + k1  [yu3 r3 ys1 p3 y h] */ \
      "fxch %%st(3)\n\t"        /* [p3 r3 ys1 yu3 y h] */ \
      "fmulp %%st, %%st(1)\n\t" /* (K·((Y − k1) + 2·k2))·(1 − (x + h)²)  [s3 ys1 yu3 y h] */ \
      "fsub %%st(2), %%st\n\t"  /* RhsY(x + h, (Y − k1) + 2·k2)  [f3 ys1 yu3 y h] */ \
      "fstp %%st(2)\n\t"        /* [ys1 f3 y h] */ \
      "fxch %%st(1)\n\t"        /* [f3 ys1 y h] */ \
      "fmulp %%st, %%st(3)\n\t" /* k3  [ys1 y yk3] */ \
      "faddp %%st, %%st(2)\n\t" /* (4·k2 + k1) + k3  [y ys2] */ \
      "fxch %%st(1)\n\t"        /* [ys2 y] */ \
      "fdivs %[kSix]\n\t"       /* ((4·k2 + k1) + k3)/6  [ys y] */ \
      "faddp %%st, %%st(1)\n\t" /* Y + ((4·k2 + k1) + k3)/6  [ny] */ \
      "fstpt %[outY]\n\t"       /* [] */

#define FULL_STEP_OPERANDS                                                                           \
  : [outX] "=m"(outX), [outY] "=m"(outY), [xd] "=m"(converted.x), [yd] "=m"(converted.y)               \
  : [X] "m"(X), [Y] "m"(Y), [h] "m"(h), [K] "m"(K), [kHalf] "m"(kHalf), [kOne] "m"(kOne), [kTwo] "m"(kTwo), \
    [kFour] "m"(kFour), [kSix] "m"(kSix)                                                                 \
  : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"

// Reads X, Y, h and K, stores X and Y as doubles into converted as it loads them (the trial's
// inputs, with no second 80-bit load), then writes outX and outY (which may be X and Y).
// KValue is K as a Real, or as the double that holds it exactly.
template <class KValue>
__attribute__((always_inline)) inline void FullStep(const Real& X, const Real& Y, const Real& h, const KValue& K,
                                                   Real& outX, Real& outY, Doubles& converted) {
  if constexpr (sizeof(KValue) == sizeof(double))
    __asm__ volatile(FULL_STEP_ASM("fldl") FULL_STEP_OPERANDS);
  else
    __asm__ volatile(FULL_STEP_ASM("fldt") FULL_STEP_OPERANDS);
}

// The same for K = ±2^k, given as the double Kd: K·b is then exact, so (K·b)·r = b·(K·r), and
// K·r leaves the critical chain twice. K·Y stays as it is (it is off the chain already).
__attribute__((always_inline)) inline void FullStepPowerOfTwoK(const Real& X, const Real& Y, const Real& h, const double& Kd,
                                                              Real& outX, Real& outY, Doubles& converted) {
  __asm__ volatile(
      "fldt %[h]\n\t"           // [h]
      "fldt %[Y]\n\t"           // [y h]
      "fstl %[yd]\n\t"          // Y as double, for the trial  [y h]
      "fld %%st(1)\n\t"         // [h' y h]
      "fmuls %[kHalf]\n\t"      // h/2  [hh y h]
      "fld %%st\n\t"            // [hh' hh y h]
      "fadd %%st(2), %%st\n\t"  // h/2 + Y  [xu2 hh y h]
      "fld %%st(3)\n\t"         // [h' xu2 hh y h]
      "fmuls %[kFour]\n\t"      // 4h  [h4 xu2 hh y h]
      "fmulp %%st, %%st(1)\n\t" // 4·k2 = 4·((h/2 + Y)·h)  [xk2x4 hh y h]
      "fld %%st(2)\n\t"         // [y' xk2x4 hh y h]
      "fmul %%st(4), %%st\n\t"  // k1 = Y·h  [xk1 xk2x4 hh y h]
      "faddp %%st, %%st(1)\n\t" // 4·k2 + k1  [xs1 hh y h]
      "fld %%st(2)\n\t"         // [y' xs1 hh y h]
      "fadd %%st(4), %%st\n\t"  // Y + h  [xu3 xs1 hh y h]
      "fmul %%st(4), %%st\n\t"  // k3 = (Y + h)·h  [xk3 xs1 hh y h]
      "faddp %%st, %%st(1)\n\t" // (4·k2 + k1) + k3  [xs2 hh y h]
      "fdivs %[kSix]\n\t"       // ((4·k2 + k1) + k3)/6  [xs hh y h]
      "fldt %[X]\n\t"           // [x0 xs hh y h]
      "fstl %[xd]\n\t"          // X as double, for the trial  [x0 xs hh y h]
      "faddp %%st, %%st(1)\n\t" // x = X + ((4·k2 + k1) + k3)/6  [nx hh y h]
      "fld %%st(2)\n\t"         // [y' nx hh y h]
      "fmull %[Kd]\n\t"         // K·Y  [p1 nx hh y h]
      "fld %%st(1)\n\t"         // [nx' p1 nx hh y h]
      "fmul %%st, %%st\n\t"     // x·x  [q1 p1 nx hh y h]
      "fsubrs %[kOne]\n\t"      // 1 − x·x  [r1 p1 nx hh y h]
      "fmulp %%st, %%st(1)\n\t" // (K·Y)·(1 − x·x)  [s1 nx hh y h]
      "fld %%st(2)\n\t"         // [hh' s1 nx hh y h]
      "fadd %%st(2), %%st\n\t"  // h/2 + x  [yu2 s1 nx hh y h]
      "fld %%st(2)\n\t"         // [nx' yu2 s1 nx hh y h]
      "fadd %%st(6), %%st\n\t"  // x + h  [yu3 yu2 s1 nx hh y h]
      "fxch %%st(2)\n\t"        // [s1 yu2 yu3 nx hh y h]
      "fsub %%st(3), %%st\n\t"  // RhsY(x, Y)  [f1 yu2 yu3 nx hh y h]
      "fxch %%st(3)\n\t"        // [nx yu2 yu3 f1 hh y h]
      "fstpt %[outX]\n\t"       // [yu2 yu3 f1 hh y h]
      "fld %%st\n\t"            // [yu2' yu2 yu3 f1 hh y h]
      "fmul %%st, %%st\n\t"     // (h/2 + x)²  [q2 yu2 yu3 f1 hh y h]
      "fsubrs %[kOne]\n\t"      // 1 − (h/2 + x)²  [r2 yu2 yu3 f1 hh y h]
      "fxch %%st(4)\n\t"        // [hh yu2 yu3 f1 r2 y h]
      "fmul %%st(3), %%st\n\t"  // k1/2 = (RhsY(x, Y)·h)/2  [hk1 yu2 yu3 f1 r2 y h]
      "fadd %%st(5), %%st\n\t"  // Y + k1/2  [yv2 yu2 yu3 f1 r2 y h]
      "fxch %%st(3)\n\t"        // [f1 yu2 yu3 yv2 r2 y h]
      "fmul %%st(6), %%st\n\t"  // k1 = RhsY(x, Y)·h  [yk1 yu2 yu3 yv2 r2 y h]
      "fxch %%st(4)\n\t"        // [r2 yu2 yu3 yv2 yk1 y h]
      "fmull %[Kd]\n\t"         // K·(1 − (h/2 + x)²)  [kr2 yu2 yu3 yv2 yk1 y h]
      "fmulp %%st, %%st(3)\n\t" // (K·(Y + k1/2))·(1 − (h/2 + x)²) = (Y + k1/2)·(K·(1 − (h/2 + x)²))  [yu2 yu3 s2 yk1 y h]
      "fxch %%st(2)\n\t"        // [s2 yu3 yu2 yk1 y h]
      "fsub %%st(2), %%st\n\t"  // RhsY(h/2 + x, Y + k1/2)  [f2 yu3 yu2 yk1 y h]
      "fstp %%st(2)\n\t"        // [yu3 f2 yk1 y h]
      "fld %%st(4)\n\t"         // [h' yu3 f2 yk1 y h]
      "fadd %%st, %%st\n\t"     // 2h  [h2 yu3 f2 yk1 y h]
      "fmulp %%st, %%st(2)\n\t" // 2·k2 = 2·(RhsY(h/2 + x, Y + k1/2)·h)  [yu3 tk2 yk1 y h]
      "fld %%st(3)\n\t"         // [y' yu3 tk2 yk1 y h]
      "fsub %%st(3), %%st\n\t"  // Y − k1  [ym yu3 tk2 yk1 y h]
      "fadd %%st(2), %%st\n\t"  // (Y − k1) + 2·k2  [yv3 yu3 tk2 yk1 y h]
      "fld %%st(1)\n\t"         // [yu3' yv3 yu3 tk2 yk1 y h]
      "fmul %%st, %%st\n\t"     // (x + h)²  [q3 yv3 yu3 tk2 yk1 y h]
      "fsubrs %[kOne]\n\t"      // 1 − (x + h)²  [r3 yv3 yu3 tk2 yk1 y h]
      "fmull %[Kd]\n\t"         // K·(1 − (x + h)²)  [kr3 yv3 yu3 tk2 yk1 y h]
      "fxch %%st(3)\n\t"        // [tk2 yv3 yu3 kr3 yk1 y h]
      "fmuls %[kTwo]\n\t"       // 4·k2 = 2·(2·k2)  [fk2 yv3 yu3 kr3 yk1 y h]
      "faddp %%st, %%st(4)\n\t" // 4·k2 + k1  [yv3 yu3 kr3 ys1 y h]
      "fmulp %%st, %%st(2)\n\t" // (K·((Y − k1) + 2·k2))·(1 − (x + h)²) = ((Y − k1) + 2·k2)·(K·(1 − (x + h)²))  [yu3 s3 ys1 y h]
      "fxch %%st(1)\n\t"        // [s3 yu3 ys1 y h]
      "fsub %%st(1), %%st\n\t"  // RhsY(x + h, (Y − k1) + 2·k2)  [f3 yu3 ys1 y h]
      "fstp %%st(1)\n\t"        // [f3 ys1 y h]
      "fmulp %%st, %%st(3)\n\t" // k3  [ys1 y yk3]
      "faddp %%st, %%st(2)\n\t" // (4·k2 + k1) + k3  [y ys2]
      "fxch %%st(1)\n\t"        // [ys2 y]
      "fdivs %[kSix]\n\t"       // ((4·k2 + k1) + k3)/6  [ys y]
      "faddp %%st, %%st(1)\n\t" // Y + ((4·k2 + k1) + k3)/6  [ny]
      "fstpt %[outY]\n\t"       // []
      : [outX] "=m"(outX), [outY] "=m"(outY), [xd] "=m"(converted.x), [yd] "=m"(converted.y)
      : [X] "m"(X), [Y] "m"(Y), [h] "m"(h), [Kd] "m"(Kd), [kHalf] "m"(kHalf), [kOne] "m"(kOne),
        [kTwo] "m"(kTwo), [kFour] "m"(kFour), [kSix] "m"(kSix)
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

// A Real's 10 bytes as an 8-byte and a 2-byte integer copy: a wider load of a value just
// stored by the x87 cannot take it from the store buffer and waits for the store to retire.
inline void CopyReal(Real& to, const Real& from) {
  std::uint64_t significand;
  std::uint16_t exponent;
  std::memcpy(&significand, &from, 8);
  std::memcpy(&exponent, reinterpret_cast<const unsigned char*>(&from) + 8, 2);
  std::memcpy(&to, &significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&to) + 8, &exponent, 2);
}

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
  bool usable;      // every guard holds
  bool kExact;      // K is the double K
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
  p.usable = InRange(&state.K) && Positive(&state.EpsilonX) && Positive(&state.EpsilonY) && Positive(&state.Step);
  p.kExact = BitsOf(static_cast<Real>(p.K)) == BitsOf(state.K);
  p.kPowerOfTwo = SignificandOf(&state.K) == 1ull << 63;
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
  const bool guarded = !(Bit(InRange(&state.X)) & Bit(InRange(&state.Y)) & Bit(p.usable));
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
      if (!(d & kHalve) || !(h / 2 >= kLowest)) return fallBack(counts.uncertain);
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
