// The fast step's accepted step: the plain step's full step (model/scheme.h) as x87 code, for
// x86 builds with the x87 Real. The listings are kept as macros so that the tests can read the
// very text the assembler is given.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>

#include "model/bounded_trial.h"
#include "model/real.h"
#include "model/scheme.h"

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
// below 2^14030). The static_asserts after Range check these bounds on the scheme's own lines.
struct Point {
  Real X, Y;
};
// X and Y as the asm loads them, rounded to double for the trial.
struct Doubles {
  double x, y;
};

const float kHalf = 0.5f, kOne = 1.0f, kTwo = 2.0f, kFour = 4.0f, kSix = 6.0f;

// An 80-bit value of the accepted step as the trial's quantum argument sees it
// (model/bounded_trial.h, the Bounded types' Q): a multiple of 2^q, of magnitude at most
// 2^mag. The same rules: a sum keeps the smaller quantum and may gain a binade; a product
// multiplies quanta and magnitudes; a scaling by 2^k scales both; a quotient by 6 loses at
// most 66 bits of quantum where it is normal, which a nonzero dividend of quantum 2^q
// guarantees when q - 3 >= -16382, and is below a quarter of the dividend. A rounding keeps both where
// it is exact or normal: a multiple of 2^q rounds to one, and rounding is monotonic. Each
// value carries, from every operation on its way, the extremes the claims above are about:
// the products whose scaling the listing moves (with and without it), and the products K·b
// for K = ±2^k (K a multiple of 2^-kMinExponent then). The other operations are the same in
// the listing as in the scheme, whatever their rounding.
struct Range {
  int q, mag;
  bool isK = false;
  int movedQ = INT_MAX, movedMag = INT_MIN;
  int kProductQ = INT_MAX, kProductMag = INT_MIN;
  int dividendQ = INT_MAX;

  // X, Y, K or Step under the guards: 0, or a magnitude in [2^-kMinExponent, 2^kMaxExponent).
  static constexpr Range Input() { return {-trial::kMinExponent - 63, trial::kMaxExponent}; }
  // A small positive integer constant of the scheme: 1, 2, 4 or 6.
  constexpr Range(int n) : q(0), mag(std::bit_width(static_cast<unsigned>(n))) {}
  constexpr Range(int q_, int mag_) : q(q_), mag(mag_) {}

  // A result of quantum q_ and magnitude mag_ from this and b, with the extremes of both.
  constexpr Range From(int q_, int mag_, const Range& b) const {
    Range r(q_, mag_);
    r.movedQ = std::min(movedQ, b.movedQ);
    r.movedMag = std::max(movedMag, b.movedMag);
    r.kProductQ = std::min(kProductQ, b.kProductQ);
    r.kProductMag = std::max(kProductMag, b.kProductMag);
    r.dividendQ = std::min(dividendQ, b.dividendQ);
    return r;
  }
  friend constexpr Range operator+(Range a, Range b) {
    return a.From(std::min(a.q, b.q), std::max(a.mag, b.mag) + 1, b);
  }
  friend constexpr Range operator-(Range a, Range b) { return a + b; }
  friend constexpr Range operator*(Range a, Range b) {
    Range r = a.From(a.q + b.q, a.mag + b.mag, b);
    if (a.isK || b.isK) {
      const Range& other = a.isK ? b : a;
      r.kProductQ = std::min(r.kProductQ, other.q - trial::kMinExponent);
      r.kProductMag = std::max(r.kProductMag, other.mag + trial::kMaxExponent);
    }
    return r;
  }
  // The scheme's scalings 2·, 4· and /2 of a product, which the listing moves onto a factor.
  static constexpr Range Scaled(Range a, int k) {
    Range r = a.From(a.q + k, a.mag + k, a);
    r.movedQ = std::min({r.movedQ, a.q, a.q + k});
    r.movedMag = std::max({r.movedMag, a.mag, a.mag + k});
    return r;
  }
  friend constexpr Range operator*(int n, Range a) { return Scaled(a, std::countr_zero(static_cast<unsigned>(n))); }
  // Its quotients: by 2, a scaling, and by 6.
  friend constexpr Range operator/(Range a, int n) {
    if (n == 2) return Scaled(a, -1);
    Range r = a.From(a.q - 66, a.mag - 2, a);
    r.dividendQ = std::min(r.dividendQ, a.q);
    return r;
  }
};

// The accepted step on Range: the scheme's very lines, from inputs under the guards. Every
// operation flows into the new X or Y, so the two carry all of the step's extremes.
constexpr Range AcceptedStepRange() {
  Range X = Range::Input(), Y = Range::Input(), K = Range::Input();
  K.isK = true;
  scheme::FullSteps(X, Y, scheme::RhsY<Range>{K}, Range::Input());
  return X.From(std::min(X.q, Y.q), std::max(X.mag, Y.mag), Y);
}
constexpr Range kAcceptedStep = AcceptedStepRange();
// The x step alone: its quotient, which the y step takes in with the new X, is normal.
constexpr Range kStepX = scheme::FullStep(scheme::RhsX{}, Range::Input(), Range::Input(), Range::Input());
static_assert(kStepX.dividendQ - 3 >= trial::kNormalMin);
// The bounds stated above, and what they give: each moved product and each K·b is exact or a
// normal rounding, and finite.
static_assert(kAcceptedStep.movedQ >= -14088 && kAcceptedStep.movedMag < 13030);
static_assert(kAcceptedStep.kProductQ >= -15087 && kAcceptedStep.kProductMag < 14030);
static_assert(kAcceptedStep.movedQ >= trial::kSubnormalQuantum && kAcceptedStep.kProductQ >= trial::kSubnormalQuantum);
static_assert(kAcceptedStep.movedMag < 16384 && kAcceptedStep.kProductMag < 16384);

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
