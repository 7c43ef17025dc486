// The fast IntegrateStep: the plain step's results, bit for bit, with the trial in double.
//
// The trial's results are dropped; only its decisions count: halve, pass, double. Here the
// trial runs in double precision, each value travelling with a bound on its magnitude, and a
// decision is taken only when the bound proves that the 80-bit trial takes the same one.
// Otherwise, and whenever a guard fails, the call is left to PlainIntegrateStep from the
// untouched state. The accepted step runs in 80 bits with the entry Step while the trial
// decides (the two are independent), and again only if Step changed.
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
// 1), so |Ed - E| <= g(C, u53) A, u53 = 2^-53. The second lane of each Pair runs the |.|
// formula in double and gives Ah >= A (1 - g(C, u53)). Hence
//   |E80 - Ed| <= (g(R, u80) + g(C, u53)) / (1 - g(C, u53)) Ah <= G Ah,
// with G = (R u80 + C u53)(1 + 2^-20): the extra 2^-20 covers the g's denominators and the
// roundings of G Ah itself by far (n u < 2^-45 here). The types give R = 9 for x and 35 for
// y, C = 11 and 48; the static_asserts below pin them, so a change of the formula that changes
// a count shows.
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
//   division is at least 2^(Q) >= 8 * 2^-16382, so each quotient is normal. On the large side,
//   each 80-bit value is within (1 + g) of its exact value, whose size the abs lane bounds
//   below 2^1024 when double did not overflow: far from the 80-bit limit.
//
// The decisions (m = 1 + 2^-40 absorbs the roundings of these few double operations):
//   lo = (Ed - B) / m <= E80 <= hi = (Ed + B) m, Eps_d / m <= Eps <= Eps_d m.
//   halve certainly:       lo > Eps_d m on either axis;
//   pass certainly:        hi < Eps_d / m on both axes;
//   double certainly:      16 hi < Eps_d / m on either axis (16 E80 is exact);
//   not double certainly:  16 lo > Eps_d m on both axes.
// Anything else is too close to call and runs the plain step.
#include "model/fast_step.h"

#ifdef VDP_FAST_STEP

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/integrator.h"
#include "model/state.h"

namespace {

// value and bound lanes: {v, |v|-formula}
typedef double Pair __attribute__((vector_size(16)));

constexpr int kMinExponent = 1000;  // nonzero inputs at least 2^-1000
constexpr int kMaxExponent = 1000;  // and below 2^1000; tolerances and Step within both
constexpr int kSubnormalQuantum = -16445;
constexpr int kNormalMin = -16382;

// A trial value: its lanes, and for the bound R (roundings per term in 80 bits), C (the same
// in double, conversions included) and Q (log2 of a quantum of the 80-bit value).
template <int R, int C, int Q>
struct Lane {
  Pair p;
};

template <int R1, int C1, int Q1, int R2, int C2, int Q2>
inline auto operator+(Lane<R1, C1, Q1> a, Lane<R2, C2, Q2> b) {
  return Lane<std::max(R1, R2) + 1, std::max(C1, C2) + 1, std::min(Q1, Q2)>{a.p + b.p};
}

// The bound lane adds: |a - b| <= |a| + |b|.
template <int R1, int C1, int Q1, int R2, int C2, int Q2>
inline auto operator-(Lane<R1, C1, Q1> a, Lane<R2, C2, Q2> b) {
  constexpr Pair negateValue = {-1.0, 1.0};
  return Lane<std::max(R1, R2) + 1, std::max(C1, C2) + 1, std::min(Q1, Q2)>{a.p + b.p * negateValue};
}

template <int R1, int C1, int Q1, int R2, int C2, int Q2>
inline auto operator*(Lane<R1, C1, Q1> a, Lane<R2, C2, Q2> b) {
  static_assert(Q1 + Q2 >= kSubnormalQuantum, "an 80-bit product could underflow inexactly");
  return Lane<R1 + R2 + 1, C1 + C2 + 1, Q1 + Q2>{a.p * b.p};
}

// Exact multiplication by 2^k.
template <int k, int R, int C, int Q>
inline Lane<R, C, Q + k> Scale(Lane<R, C, Q> a) {
  static_assert(Q + k >= kSubnormalQuantum, "an 80-bit scaling could be inexact");
  constexpr double factor = k >= 0 ? double(1u << (k >= 0 ? k : 0)) : 1.0 / double(1u << (k < 0 ? -k : 0));
  constexpr Pair f = {factor, factor};
  return {a.p * f};
}

// Rounded division by 6 or 7.
template <int d, int R, int C, int Q>
inline Lane<R + 1, C + 1, Q - 66> Divide(Lane<R, C, Q> a) {
  static_assert(d == 6 || d == 7);
  static_assert(Q - 3 >= kNormalMin, "an 80-bit quotient could be subnormal");
  constexpr Pair f = {double(d), double(d)};
  return {a.p / f};
}

constexpr int kInputQuantum = -kMinExponent - 63;
using Input = Lane<0, 1, kInputQuantum>;
using One = Lane<0, 0, 0>;

inline Input In(double v) { return {Pair{v, v < 0 ? -v : v}}; }

// RhsY = ((K·b)·(1 − a·a)) − a
template <class A, class B>
inline auto RhsY(Input K, A a, B b) {
  const auto p = K * b;
  const auto q = a * a;
  const auto r = One{Pair{1.0, 1.0}} - q;
  const auto s = p * r;
  return s - a;
}

// Increment = ((4·k2 + k1) + k3) / 6
template <class K1, class K2, class K3>
inline auto Increment(K1 k1, K2 k2, K3 k3) {
  const auto fourK2 = Scale<2>(k2);
  auto sum = fourK2 + k1;
  return Divide<6>(sum + k3);
}

// The x trial: f = RhsX (returns its first argument), u = Y, v = X. Returns X2 − X over 7.
inline auto TrialX(Input X, Input Y, Input h) {
  const auto halfH = Scale<-1>(h);
  // half-step A: k1 = (Y·h)/2, k2 = ((Y + h)·h)/2, k3 = ((Y + h)·h)/2
  const auto uPlusH = Y + h;
  const auto a1 = Scale<-1>(Y * h);
  const auto a2 = Scale<-1>(uPlusH * h);
  const auto a3 = a2;
  const auto XMid = X + Increment(a1, a2, a3);
  // half-step B from HalfBase = h/2 + Y: k1 = (HalfBase·h)/2, k2 = k3 = ((h/2 + HalfBase)·h)/2
  const auto HalfBase = halfH + Y;
  const auto u2 = halfH + HalfBase;
  const auto b1 = Scale<-1>(HalfBase * h);
  const auto b2 = Scale<-1>(u2 * h);
  const auto b3 = b2;
  const auto X2 = XMid + Increment(b1, b2, b3);
  return Divide<7>(X2 - X);
}

// Trial half-step of y: k1 = (f(u1, Y)·h)/2, k2 = (f(u2, Y + k1/2)·h)/2,
// k3 = (f(u2, (Y − k1) + 2·k2)·h)/2; returns its Increment.
template <class U1, class U2>
inline auto HalfStepY(Input K, U1 u1, U2 u2, Input Y, Input h) {
  const auto k1 = Scale<-1>(RhsY(K, u1, Y) * h);
  const auto v2 = Y + Scale<-1>(k1);
  const auto k2 = Scale<-1>(RhsY(K, u2, v2) * h);
  const auto v3 = (Y - k1) + Scale<1>(k2);
  const auto k3 = Scale<-1>(RhsY(K, u2, v3) * h);
  return Increment(k1, k2, k3);
}

// The y trial: f = RhsY, u = X, v = Y. Returns Y2 − Y over 7.
inline auto TrialY(Input X, Input Y, Input h, Input K) {
  const auto halfH = Scale<-1>(h);
  const auto YMid = Y + HalfStepY(K, X, X + h, Y, h);
  const auto HalfBase = halfH + X;
  const auto Y2 = YMid + HalfStepY(K, HalfBase, halfH + HalfBase, Y, h);
  return Divide<7>(Y2 - Y);
}

template <class T>
struct Counts;
template <int R, int C, int Q>
struct Counts<Lane<R, C, Q>> {
  static constexpr int r = R, c = C, q = Q;
};
using CountsX = Counts<decltype(TrialX(Input{}, Input{}, Input{}))>;
using CountsY = Counts<decltype(TrialY(Input{}, Input{}, Input{}, Input{}))>;
static_assert(CountsX::r == 9 && CountsX::c == 11, "rounding counts of the x trial");
static_assert(CountsY::r == 35 && CountsY::c == 48, "rounding counts of the y trial");

constexpr double kU80 = 1.0 / 18446744073709551616.0;  // 2^-64
constexpr double kU53 = 1.0 / 9007199254740992.0;      // 2^-53
constexpr double kSlack = 1.0 + 1.0 / 1048576.0;        // 1 + 2^-20
constexpr double kM = 1.0 + 1.0 / 1099511627776.0;      // 1 + 2^-40
constexpr Pair kG = {(CountsX::r * kU80 + CountsX::c * kU53) * kSlack,
                     (CountsY::r * kU80 + CountsY::c * kU53) * kSlack};
constexpr double kBoundLimit = 0x1p1000;

// The 80-bit guard: 0, or normal with an exponent in [-kMinExponent, kMaxExponent).
inline bool InRange(const Real& v, bool zeroAllowed) {
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::memcpy(&significand, &v, 8);
  std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
  const int e = (signExponent & 0x7FFF) - 0x3FFF;
  if ((signExponent & 0x7FFF) == 0 && significand == 0) return zeroAllowed;
  return (significand >> 63) != 0 && e >= -kMinExponent && e < kMaxExponent;
}

inline bool Positive(const Real& v) {
  unsigned char bytes[sizeof(Real)];
  std::memcpy(bytes, &v, sizeof(Real));
  return (bytes[9] & 0x80) == 0;
}

enum class Decision { Halve, Pass, Unsure };

// The 80-bit accepted step, one rounded operation a line, in the plain step's grouping.
struct Point {
  Real X, Y;
};

inline Point FullStep(Real X, Real Y, Real h, Real K) {
  // x: k1 = Y·h; k2 = (h/2 + Y)·h; k3 = (Y + h)·h; X + ((4·k2 + k1) + k3)/6
  const Real halfH = h / 2;
  const Real xk1 = Y * h;
  const Real xu2 = halfH + Y;
  const Real xk2 = xu2 * h;
  const Real xu3 = Y + h;
  const Real xk3 = xu3 * h;
  Real xs = 4 * xk2;
  xs = xs + xk1;
  xs = xs + xk3;
  xs = xs / 6;
  const Real newX = X + xs;
  // y, from the new x: k1 = RhsY(x, Y)·h; k2 = RhsY(h/2 + x, Y + k1/2)·h;
  // k3 = RhsY(x + h, (Y − k1) + 2·k2)·h; Y + ((4·k2 + k1) + k3)/6,
  // RhsY(a, b) = ((K·b)·(1 − a·a)) − a
  const Real x = newX;
  Real p = K * Y;
  Real q = x * x;
  Real r = 1 - q;
  Real s = p * r;
  Real f = s - x;
  const Real yk1 = f * h;
  const Real yu2 = halfH + x;
  const Real halfK1 = yk1 / 2;
  const Real yv2 = Y + halfK1;
  p = K * yv2;
  q = yu2 * yu2;
  r = 1 - q;
  s = p * r;
  f = s - yu2;
  const Real yk2 = f * h;
  const Real yu3 = x + h;
  const Real yMinusK1 = Y - yk1;
  const Real twoK2 = 2 * yk2;
  const Real yv3 = yMinusK1 + twoK2;
  p = K * yv3;
  q = yu3 * yu3;
  r = 1 - q;
  s = p * r;
  f = s - yu3;
  const Real yk3 = f * h;
  Real ys = 4 * yk2;
  ys = ys + yk1;
  ys = ys + yk3;
  ys = ys / 6;
  return {newX, Y + ys};
}

FastStepCounts counts;

// MXCSR: the invalid, overflow and underflow flags, and the rounding control (nearest is 0).
constexpr std::uint32_t kFlagsToWatch = 0x1 | 0x8 | 0x10;
constexpr std::uint32_t kRoundingControl = 0x6000;

}  // namespace

FastStepCounts& FastStepStats() { return counts; }

void FastIntegrateStep() {
  const Real X = state.X, Y = state.Y, K = state.K, h0 = state.Step;
  // The accepted step with the entry Step, independent of the trial: it runs meanwhile.
  Point next = FullStep(X, Y, h0, K);

  if (!InRange(X, true) || !InRange(Y, true) || !InRange(K, true) || !InRange(h0, false) ||
      !Positive(h0) || !InRange(state.EpsilonX, false) || !InRange(state.EpsilonY, false) ||
      !Positive(state.EpsilonX) || !Positive(state.EpsilonY)) {
    ++counts.guarded;
    PlainIntegrateStep();
    return;
  }
  const Input x = In(static_cast<double>(X));
  const Input y = In(static_cast<double>(Y));
  const Input k = In(static_cast<double>(K));
  const Pair eps = {static_cast<double>(state.EpsilonX), static_cast<double>(state.EpsilonY)};
  const Pair epsHi = eps * kM, epsLo = eps / kM;

  Real h = h0;
  double hd = static_cast<double>(h0);
  Pair lo, hi;
  for (;;) {
    const Input hIn = In(hd);
    const auto ex = TrialX(x, y, hIn);
    const auto ey = TrialY(x, y, hIn, k);
    const Pair e = {ex.p[0] < 0 ? -ex.p[0] : ex.p[0], ey.p[0] < 0 ? -ey.p[0] : ey.p[0]};
    const Pair a = {ex.p[1], ey.p[1]};
    const Pair b = kG * a;
    if (!(b[0] < kBoundLimit && b[1] < kBoundLimit)) {
      ++counts.uncertain;
      PlainIntegrateStep();
      return;
    }
    lo = (e - b) / kM;
    hi = (e + b) * kM;
    Decision d;
    if (lo[0] > epsHi[0] || lo[1] > epsHi[1])
      d = Decision::Halve;
    else if (hi[0] < epsLo[0] && hi[1] < epsLo[1])
      d = Decision::Pass;
    else
      d = Decision::Unsure;
    if (d == Decision::Pass) break;
    if (d == Decision::Unsure || !InRange(h / 2, false)) {
      ++counts.uncertain;
      PlainIntegrateStep();
      return;
    }
    h = h / 2;
    hd = hd / 2;
  }
  const Pair sixteenHi = hi * 16.0, sixteenLo = lo * 16.0;
  bool doubled;
  if (sixteenHi[0] < epsLo[0] || sixteenHi[1] < epsLo[1])
    doubled = true;
  else if (sixteenLo[0] > epsHi[0] && sixteenLo[1] > epsHi[1])
    doubled = false;
  else {
    ++counts.uncertain;
    PlainIntegrateStep();
    return;
  }

  // Every double operation above must have been an exact or a normal rounding.
  std::uint32_t csr;
  __asm__ volatile("stmxcsr %0" : "=m"(csr) : "x"(lo), "x"(hi));
  if (csr & (kFlagsToWatch | kRoundingControl)) {
    csr &= ~kFlagsToWatch;
    __asm__ volatile("ldmxcsr %0" : : "m"(csr));
    ++counts.flagged;
    PlainIntegrateStep();
    return;
  }

  if (doubled) h = h * 2;
  if (h != h0) next = FullStep(X, Y, h, K);
  ++counts.fast;
  state.Step = h;
  state.X = next.X;
  state.Y = next.Y;
}

#endif
