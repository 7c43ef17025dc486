// The third-order Kutta scheme for the Van der Pol oscillator, over a number type T that rounds
// each +, −, ·, / once: Real for the integration step, and a symbolic type in the tests, which
// hold the fast step's x87 listing against these very lines.
//
// Each line is one rounded operation, in the grouping the scheme prescribes; the formula
// stands in a comment above the lines that compute it. f is a right-hand side, u its first
// argument (the other coordinate), v its second (its own coordinate), h = Step.
#pragma once

namespace scheme {

// dx/dt = y: returns its first argument; called as RhsX(y, x).
struct RhsX {
  template <class T>
  constexpr T operator()(T a, T) const {
    return a;
  }
};

// dy/dt = K·y·(1 − x·x) − x; called as RhsY(x, y).
template <class T>
struct RhsY {
  const T& K;
  constexpr T operator()(T a, T b) const {
    // ((K·b)·(1 − a·a)) − a
    const T p = K * b;
    const T q = a * a;
    const T r = 1 - q;
    const T s = p * r;
    return s - a;
  }
};

// Increment = ((4·k2 + k1) + k3) / 6 (always inlined: a call would pass each software Real
// through memory, in wasm, at more than the cost of its three operations)
template <class T>
[[gnu::always_inline]] constexpr T Increment(T k1, T k2, T k3) {
  const T fourK2 = 4 * k2;
  T sum = fourK2 + k1;
  sum = sum + k3;
  return sum / 6;
}

// A trial half-step from v, u1 being the first argument of f in k1 and u2 in k2 and k3.
// Half-step A: u1 = u, u2 = u + h. Half-step B: u1 = HalfBase = h/2 + u, u2 = h/2 + HalfBase.
template <class T, class F>
constexpr T HalfStep(F f, T u1, T u2, T v, T h) {
  // k1 = (f(u1, v)·h) / 2
  T k1 = f(u1, v) * h;
  k1 = k1 / 2;
  // k2 = (f(u2, v + k1/2)·h) / 2
  const T halfK1 = k1 / 2;
  const T v2 = v + halfK1;
  T k2 = f(u2, v2) * h;
  k2 = k2 / 2;
  // k3 = (f(u2, (v − k1) + 2·k2)·h) / 2
  const T vMinusK1 = v - k1;
  const T twoK2 = 2 * k2;
  const T v3 = vMinusK1 + twoK2;
  T k3 = f(u2, v3) * h;
  k3 = k3 / 2;
  return Increment(k1, k2, k3);
}

// The full (accepted) step from u and v; returns the new v.
template <class T, class F>
constexpr T FullStep(F f, T u, T v, T h) {
  // k1 = f(u, v)·h
  const T k1 = f(u, v) * h;
  // k2 = f(h/2 + u, v + k1/2)·h
  const T halfH = h / 2;
  const T u2 = halfH + u;
  const T halfK1 = k1 / 2;
  const T v2 = v + halfK1;
  const T k2 = f(u2, v2) * h;
  // k3 = f(u + h, (v − k1) + 2·k2)·h
  const T uPlusH = u + h;
  const T vMinusK1 = v - k1;
  const T twoK2 = 2 * k2;
  const T v3 = vMinusK1 + twoK2;
  const T k3 = f(uPlusH, v3) * h;
  // v + Increment
  return v + Increment(k1, k2, k3);
}

// The accepted step from (X, Y): X first, then Y from the new X; rhsY is dy/dt (RhsY, or a
// caller's wrapper of it).
template <class T, class FY>
[[gnu::always_inline]] constexpr void FullSteps(T& X, T& Y, FY rhsY, T h) {
  X = FullStep(RhsX{}, Y, X, h);
  Y = FullStep(rhsY, X, Y, h);
}

}  // namespace scheme
