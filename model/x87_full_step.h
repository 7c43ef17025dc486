// The fast step's accepted step: the plain step's full step (model/scheme.h) as x87 code, for
// x86 builds with the x87 Real. The listings are kept as macros so that the tests can read the
// very text the assembler is given.
#pragma once

#include "model/real.h"

namespace x87 {

// The 80-bit accepted step, in the plain step's grouping, as x87 code that keeps every value
// on the register stack: copies by fld, reordering by fxch, the constants as float operands.
// Each arithmetic line names the operation it rounds; the stack after it follows, top first
// (v' is a copy of v about to be overwritten). x is the new X, the u of the y step.
//
// Four power-of-two scalings are moved off the critical chain, exactly: 4·(u·h) = u·(4h),
// (f·h)/2 = f·(h/2), 2·(f·h) = f·(2h) and 4·(f·h) = 2·(f·(2h)). Rounding commutes with a
// scaling by 2^k unless a value leaves the normal range without being exact. With the guarded
// inputs (0, or magnitudes in [2^-kMinExponent, 2^kMaxExponent]) the quantum argument of the
// trial (model/bounded_trial.h) gives every product so moved a quantum of at least 2^-14088
// (f·h of k2, the deepest; f·h of k1 2^-7575, u·h of x 2^-2127) and a magnitude below
// 2^13030: each is exact or a normal rounding, with or without its scaling, and none
// overflows. The same holds for K·b with K = ±2^k below (quantum at least 2^-15087, magnitude
// below 2^14030).
struct Point {
  Real X, Y;
};
// X and Y as the asm loads them, rounded to double for the trial.
struct Doubles {
  double x, y;
};

const float kHalf = 0.5f, kOne = 1.0f, kTwo = 2.0f, kFour = 4.0f, kSix = 6.0f;

}  // namespace x87

// x: k1 = Y·h; k2 = (h/2 + Y)·h; k3 = (Y + h)·h; x = X + ((4·k2 + k1) + k3)/6.
// y, from x: k1 = RhsY(x, Y)·h; k2 = RhsY(h/2 + x, Y + k1/2)·h;
// k3 = RhsY(x + h, (Y − k1) + 2·k2)·h; Y + ((4·k2 + k1) + k3)/6, with
// RhsY(a, b) = ((K·b)·(1 − a·a)) − a.
//
// The listings keep their own layout: each line its formula and stack in a column of their own.
// clang-format off
// The x step, the same in both listings: it stores X and Y as doubles into xd and yd as it
// loads them, and leaves [x h/2 Y h] on the stack.
#define X87_STEP_X \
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
      "faddp %%st, %%st(1)\n\t" /* x = X + ((4·k2 + k1) + k3)/6  [nx hh y h] */

// The listing of the general form, K loaded by LOAD_K: fldt for a Real, fldl for a K that is
// exactly a double (the 80-bit load is microcoded, and the loop's loads of 80 bits count).
#define X87_FULL_STEP(LOAD_K) \
      X87_STEP_X \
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

// The same for K = ±2^k, given as the double Kd: K·b is then exact, so (K·b)·r = b·(K·r), and
// K·r leaves the critical chain twice. K·Y stays as it is (it is off the chain already).
#define X87_FULL_STEP_POWER_OF_TWO_K \
      X87_STEP_X \
      "fld %%st(2)\n\t"         /* [y' nx hh y h] */ \
      "fmull %[Kd]\n\t"         /* K·Y  [p1 nx hh y h] */ \
      "fld %%st(1)\n\t"         /* [nx' p1 nx hh y h] */ \
      "fmul %%st, %%st\n\t"     /* x·x  [q1 p1 nx hh y h] */ \
      "fsubrs %[kOne]\n\t"      /* 1 − x·x  [r1 p1 nx hh y h] */ \
      "fmulp %%st, %%st(1)\n\t" /* (K·Y)·(1 − x·x)  [s1 nx hh y h] */ \
      "fld %%st(2)\n\t"         /* [hh' s1 nx hh y h] */ \
      "fadd %%st(2), %%st\n\t"  /* h/2 + x  [yu2 s1 nx hh y h] */ \
      "fld %%st(2)\n\t"         /* [nx' yu2 s1 nx hh y h] */ \
      "fadd %%st(6), %%st\n\t"  /* x + h  [yu3 yu2 s1 nx hh y h] */ \
      "fxch %%st(2)\n\t"        /* [s1 yu2 yu3 nx hh y h] */ \
      "fsub %%st(3), %%st\n\t"  /* RhsY(x, Y)  [f1 yu2 yu3 nx hh y h] */ \
      "fxch %%st(3)\n\t"        /* [nx yu2 yu3 f1 hh y h] */ \
      "fstpt %[outX]\n\t"       /* [yu2 yu3 f1 hh y h] */ \
      "fld %%st\n\t"            /* [yu2' yu2 yu3 f1 hh y h] */ \
      "fmul %%st, %%st\n\t"     /* (h/2 + x)²  [q2 yu2 yu3 f1 hh y h] */ \
      "fsubrs %[kOne]\n\t"      /* 1 − (h/2 + x)²  [r2 yu2 yu3 f1 hh y h] */ \
      "fxch %%st(4)\n\t"        /* [hh yu2 yu3 f1 r2 y h] */ \
      "fmul %%st(3), %%st\n\t"  /* k1/2 = (RhsY(x, Y)·h)/2  [hk1 yu2 yu3 f1 r2 y h] */ \
      "fadd %%st(5), %%st\n\t"  /* Y + k1/2  [yv2 yu2 yu3 f1 r2 y h] */ \
      "fxch %%st(3)\n\t"        /* [f1 yu2 yu3 yv2 r2 y h] */ \
      "fmul %%st(6), %%st\n\t"  /* k1 = RhsY(x, Y)·h  [yk1 yu2 yu3 yv2 r2 y h] */ \
      "fxch %%st(4)\n\t"        /* [r2 yu2 yu3 yv2 yk1 y h] */ \
      "fmull %[Kd]\n\t"         /* K·(1 − (h/2 + x)²)  [kr2 yu2 yu3 yv2 yk1 y h] */ \
      "fmulp %%st, %%st(3)\n\t" /* (K·(Y + k1/2))·(1 − (h/2 + x)²) = (Y + k1/2)·(K·(1 − (h/2 + x)²))  [yu2 yu3 s2 yk1 y h] */ \
      "fxch %%st(2)\n\t"        /* [s2 yu3 yu2 yk1 y h] */ \
      "fsub %%st(2), %%st\n\t"  /* RhsY(h/2 + x, Y + k1/2)  [f2 yu3 yu2 yk1 y h] */ \
      "fstp %%st(2)\n\t"        /* [yu3 f2 yk1 y h] */ \
      "fld %%st(4)\n\t"         /* [h' yu3 f2 yk1 y h] */ \
      "fadd %%st, %%st\n\t"     /* 2h  [h2 yu3 f2 yk1 y h] */ \
      "fmulp %%st, %%st(2)\n\t" /* 2·k2 = 2·(RhsY(h/2 + x, Y + k1/2)·h)  [yu3 tk2 yk1 y h] */ \
      "fld %%st(3)\n\t"         /* [y' yu3 tk2 yk1 y h] */ \
      "fsub %%st(3), %%st\n\t"  /* Y − k1  [ym yu3 tk2 yk1 y h] */ \
      "fadd %%st(2), %%st\n\t"  /* (Y − k1) + 2·k2  [yv3 yu3 tk2 yk1 y h] */ \
      "fld %%st(1)\n\t"         /* [yu3' yv3 yu3 tk2 yk1 y h] */ \
      "fmul %%st, %%st\n\t"     /* (x + h)²  [q3 yv3 yu3 tk2 yk1 y h] */ \
      "fsubrs %[kOne]\n\t"      /* 1 − (x + h)²  [r3 yv3 yu3 tk2 yk1 y h] */ \
      "fmull %[Kd]\n\t"         /* K·(1 − (x + h)²)  [kr3 yv3 yu3 tk2 yk1 y h] */ \
      "fxch %%st(3)\n\t"        /* [tk2 yv3 yu3 kr3 yk1 y h] */ \
      "fmuls %[kTwo]\n\t"       /* 4·k2 = 2·(2·k2)  [fk2 yv3 yu3 kr3 yk1 y h] */ \
      "faddp %%st, %%st(4)\n\t" /* 4·k2 + k1  [yv3 yu3 kr3 ys1 y h] */ \
      "fmulp %%st, %%st(2)\n\t" /* (K·((Y − k1) + 2·k2))·(1 − (x + h)²) = ((Y − k1) + 2·k2)·(K·(1 − (x + h)²))  [yu3 s3 ys1 y h] */ \
      "fxch %%st(1)\n\t"        /* [s3 yu3 ys1 y h] */ \
      "fsub %%st(1), %%st\n\t"  /* RhsY(x + h, (Y − k1) + 2·k2)  [f3 yu3 ys1 y h] */ \
      "fstp %%st(1)\n\t"        /* [f3 ys1 y h] */ \
      "fmulp %%st, %%st(3)\n\t" /* k3  [ys1 y yk3] */ \
      "faddp %%st, %%st(2)\n\t" /* (4·k2 + k1) + k3  [y ys2] */ \
      "fxch %%st(1)\n\t"        /* [ys2 y] */ \
      "fdivs %[kSix]\n\t"       /* ((4·k2 + k1) + k3)/6  [ys y] */ \
      "faddp %%st, %%st(1)\n\t" /* Y + ((4·k2 + k1) + k3)/6  [ny] */ \
      "fstpt %[outY]\n\t"       /* [] */

// clang-format on

#define X87_FULL_STEP_OPERANDS(K_NAME, K)                                                      \
  : [outX] "=m"(outX), [outY] "=m"(outY), [xd] "=m"(converted.x), [yd] "=m"(converted.y)               \
  : [X] "m"(X), [Y] "m"(Y), [h] "m"(h), [K_NAME] "m"(K), [kHalf] "m"(kHalf), [kOne] "m"(kOne),           \
    [kTwo] "m"(kTwo), [kFour] "m"(kFour), [kSix] "m"(kSix)                                               \
  : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"

namespace x87 {

// Reads X, Y, h and K, stores X and Y as doubles into converted as it loads them (the trial's
// inputs, with no second 80-bit load), then writes outX and outY (which may be X and Y).
// KValue is K as a Real, or as the double that holds it exactly.
template <class KValue>
__attribute__((always_inline)) inline void FullStep(const Real& X, const Real& Y, const Real& h, const KValue& K,
                                                    Real& outX, Real& outY, Doubles& converted) {
  if constexpr (sizeof(KValue) == sizeof(double))
    __asm__ volatile(X87_FULL_STEP("fldl") X87_FULL_STEP_OPERANDS(K, K));
  else
    __asm__ volatile(X87_FULL_STEP("fldt") X87_FULL_STEP_OPERANDS(K, K));
}

// The same for K = ±2^k, given as the double Kd.
__attribute__((always_inline)) inline void FullStepPowerOfTwoK(const Real& X, const Real& Y, const Real& h,
                                                               const double& Kd, Real& outX, Real& outY,
                                                               Doubles& converted) {
  __asm__ volatile(X87_FULL_STEP_POWER_OF_TWO_K X87_FULL_STEP_OPERANDS(Kd, Kd));
}

}  // namespace x87
