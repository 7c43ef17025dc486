// The integrator against the behaviour the scheme must show from known states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/integrator.h"
#include "model/real_bits.h"
#include "model/scheme.h"
#include "model/soft_real.h"
#include "model/state.h"

namespace {

std::string Digits(Real value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.20Le", HostLongDouble(value));
  return text;
}

// The start-up state of the program, with the point at the origin.
void StartUpState(Real x = 0, Real y = 0) {
  SetDefaults();
  state.X = x;
  state.Y = y;
}

}  // namespace

TEST(Constants, AreTheRealsTheirDecimalsName) {
  EXPECT_EQ(Digits(5e-14L), "4.99999999999999999995e-14");
  EXPECT_EQ(Digits(StepResetValue()), "9.99999999999999999923e-34");
  // One unit in the last place below the Real nearest to 1e-33.
  const RealBits nearest = BitsOf(Real(1e-33L));
  EXPECT_EQ(BitsOf(StepResetValue()), (RealBits{nearest.signExponent, nearest.significand - 1}));
  EXPECT_EQ(BitsOf(StepResetValue()), (RealBits{0x3F91, 0xA6274BBDD0FADD61}));
}

TEST(RightHandSides, TakeTheOtherCoordinateFirst) {
  state.K = 2;
  EXPECT_EQ(RhsX(3, 5), 3);
  // K·y·(1 − x²) − x at x = 3, y = 5: 2·5·(1 − 9) − 3
  EXPECT_EQ(RhsY(3, 5), -83);
  state.K = 0;
  EXPECT_EQ(RhsY(0.25L, 7), -0.25L);
}

TEST(IntegrateStep, FirstCallFromTheStartUpStateLeavesTheOrigin) {
  StartUpState();
  IntegrateStep();
  EXPECT_EQ(state.Step, 2 * 5e-14L);  // one trial, then a doubling
  // X = Step²/2 and Y = −5.000000000000833e-27, rounded: the bits every build gives.
  EXPECT_EQ(BitsOf(state.X), (RealBits{0x3FA7, 0xC612062576589DDB})) << Digits(state.X);
  EXPECT_EQ(BitsOf(state.Y), (RealBits{0xBFA7, 0xC6120625767CE9D5})) << Digits(state.Y);
}

TEST(IntegrateStep, DoublesOnEachOfTheFirst39CallsThenHolds) {
  StartUpState();
  for (int call = 1; call <= 39; ++call) {
    IntegrateStep();
    ASSERT_EQ(state.Step, std::ldexp(5e-14L, call)) << "call " << call;
  }
  IntegrateStep();
  EXPECT_EQ(state.Step, std::ldexp(5e-14L, 39));
}

TEST(IntegrateStep, NegativeKComesToRestWhereTheXIncrementVanishes) {
  StartUpState();
  state.K = -1;
  for (int call = 0; call < 2000; ++call) IntegrateStep();
  const Real restX = state.X, restY = state.Y;
  EXPECT_EQ(state.Step, std::ldexp(5e-14L, 40));
  EXPECT_EQ(restY, -state.Step / 2);
  EXPECT_NEAR(static_cast<double>(restX), -0.000272704, 1e-9);
  IntegrateStep();
  EXPECT_EQ(state.X, restX);
  EXPECT_EQ(state.Y, restY);
}

TEST(IntegrateStep, KZeroRunsClockwiseNearTheUnitCircle) {
  StartUpState(1, 0);
  state.K = 0;
  IntegrateStep();
  EXPECT_LT(state.Y, 0);  // from (1, 0) clockwise means downwards
  for (int call = 0; call < 5000; ++call) {
    IntegrateStep();
    ASSERT_NEAR(static_cast<double>(state.X * state.X + state.Y * state.Y), 1.0, 1e-2) << "call " << call;
  }
}

TEST(IntegrateStep, ZeroToleranceHoldsThePointVisiblyStill) {
  StartUpState(1, 1);
  state.EpsilonX = 0;
  IntegrateStep();
  // 19 halvings, then the y-estimate doubles once.
  EXPECT_EQ(state.Step, std::ldexp(5e-14L, -18));
  EXPECT_GT(state.X, 1);
  EXPECT_LT(state.Y, 1);
  EXPECT_NEAR(static_cast<double>(state.X - 1), 2.2e-19, 0.1e-19);
  EXPECT_NEAR(static_cast<double>(1 - state.Y), 2.2e-19, 0.1e-19);
  for (int call = 0; call < 100; ++call) {
    IntegrateStep();
    ASSERT_EQ(state.Step, std::ldexp(5e-14L, -18));
  }
  EXPECT_LT(state.X - 1, 1e-16);
}

TEST(IntegrateStep, NegativeToleranceHalvesToZeroAndRestartsFromTheResetValue) {
  StartUpState();
  state.EpsilonX = -1;
  IntegrateStep();
  // At the origin the y-estimate passes the doubling test.
  EXPECT_EQ(state.Step, 2 * StepResetValue());
  for (int call = 0; call < 3; ++call) {
    IntegrateStep();
    EXPECT_TRUE(state.Step == StepResetValue() || state.Step == 2 * StepResetValue());
  }
}

TEST(IntegrateStep, EstimateEqualToToleranceNeitherHalvesNorDoubles) {
  // With a step this small neither coordinate moves in the rounding of Real, so both
  // estimates are exactly 0 and equal their tolerances of 0.
  StartUpState(1, 1);
  state.K = 0;
  state.EpsilonX = 0;
  state.EpsilonY = 0;
  state.Step = 1e-30L;
  IntegrateStep();
  EXPECT_EQ(state.Step, 1e-30L);
  EXPECT_EQ(state.X, 1);
  EXPECT_EQ(state.Y, 1);
}

TEST(IntegrateStep, HugeTolerancesNeverLetStepOverflow) {
  StartUpState(0.5L, 0.5L);
  state.EpsilonX = std::numeric_limits<Real>::max();
  state.EpsilonY = std::numeric_limits<Real>::max();
  for (int call = 0; call < 20000; ++call) {
    IntegrateStep();
    ASSERT_TRUE(std::isfinite(HostLongDouble(state.Step)) && state.Step > 0) << "call " << call;
  }
}

// The product by a double scale rounds as the product of two Reals: ties to even, and the
// "integer indefinite" for what does not fit.
TEST(Real, NearestOfAProductByADoubleIsTheRealOne) {
  const Real values[] = {0.25L, 0.75L, -0.25L, -1.25L, 2.5L, 1 / 3.0L, 1e300L, -1e4000L, 0x1p62L, 0.1L};
  const double scales[] = {2, 0.5, 120, 45, 3, 0.1, 0x1p-1074, 1e300};
  for (const Real v : values) {
    for (const double s : scales) {
      EXPECT_EQ(NearestInt64OfProduct(v, s), NearestInt64(v * Real(s))) << Digits(v) << " * " << s;
    }
  }
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  EXPECT_EQ(NearestInt64OfProduct(nan, 120), NearestInt64(nan));
}

// The software Real's plot decides most products in double: a few ulps either side of each
// half (the closest calls), at 2^30 where that stops, and for values and scales outside the
// double's range it must still give the Reals' nearest integer, ties to even.
TEST(Real, NearestOfAProductByADoubleAtHalvesAndEdges) {
  const double scales[] = {120, 45, 3, 0.1, -7, 1e-300, 0x1p-1074, 1e300, std::numeric_limits<double>::infinity()};
  const std::int64_t below[] = {0,
                                1,
                                2,
                                319,
                                240,
                                -1,
                                -3,
                                1 << 29,
                                (1 << 30) - 1,
                                1 << 30,
                                1ll << 31,
                                1ll << 40,
                                (1ll << 53) + 1,
                                1ll << 62,
                                -(1ll << 62)};
  for (const double s : scales) {
    for (const std::int64_t k : below) {
      const RealBits near = BitsOf((Real(k) + Real(0.5)) / Real(s));
      for (int ulps = -3; ulps <= 3; ++ulps) {
        const std::uint64_t m = near.significand + static_cast<std::uint64_t>(ulps);
        if (!(m >> 63)) continue;  // a nudge out of the binade
        const Real v = RealFromBits(near.signExponent, m);
        EXPECT_EQ(NearestInt64OfProduct(v, s), NearestInt64(v * Real(s))) << Digits(v) << " * " << s;
      }
    }
  }
  // Outside the double's range, subnormal, zero of either sign.
  const Real edges[] = {RealFromBits(0x3C00, 0xC000000000000000),
                        RealFromBits(0x43FF, 0x8000000000000001),
                        RealFromBits(0x0000, 0x0000000000000123),
                        RealFromBits(0x8000, 0),
                        Real(0),
                        RealFromBits(0x3C01, 0xFFFFFFFFFFFFFFFF),
                        RealFromBits(0x43FE, 0xFFFFFFFFFFFFFC00)};
  for (const Real v : edges) {
    for (const double s : scales) {
      EXPECT_EQ(NearestInt64OfProduct(v, s), NearestInt64(v * Real(s))) << Digits(v) << " * " << s;
    }
  }
  // Points of the plot's range at random.
  std::mt19937_64 random(31);
  std::uniform_int_distribution<std::uint64_t> significand(std::uint64_t{1} << 63, ~std::uint64_t{0});
  std::uniform_int_distribution<int> exponent(0x3FFF - 40, 0x3FFF + 12);
  for (int i = 0; i < 200000; ++i) {
    const Real v = RealFromBits(static_cast<std::uint16_t>(exponent(random) | (i & 1) << 15), significand(random));
    const double s = scales[i % 5];
    ASSERT_EQ(NearestInt64OfProduct(v, s), NearestInt64(v * Real(s))) << Digits(v) << " * " << s;
  }
}

// The scheme's lines on the other 80-bit type of this build, a route independent of the
// accepted step's: the software type where Real is the x87's, the x87 itself where Real is
// the software type on x86, and elsewhere the software type's general operations (the step
// runs on its common cases first).
namespace {
#if VDP_SOFT_REAL && (defined(__x86_64__) || defined(__i386__))
using OtherReal = long double;
OtherReal ToOther(Real v) { return X87FromBits(BitsOf(v)); }
RealBits BitsOfOther(OtherReal v) { return BitsOfX87(v); }
#else
using OtherReal = SoftReal;
OtherReal ToOther(Real v) { return SoftReal(BitsOf(v).signExponent, BitsOf(v).significand, 0); }
RealBits BitsOfOther(OtherReal v) { return {v.SignExponent(), v.Significand()}; }
#endif
}  // namespace

// The accepted step gives the scheme's lines, whichever way it takes: states along an orbit,
// random ones, and ones whose operations leave the normal range or cancel (the origin, a
// zero K, a point exactly at x = 1, tiny and huge values); and for four of them the bits
// every build gives.
TEST(AcceptedStep, IsTheSchemesFullStepOnEveryState) {
  struct Case {
    Real X, Y, K, Step;
  };
  std::vector<Case> cases = {{0, 0, 2, 5e-14L},
                             {1, 0, 2, 0.01L},
                             {0, 1, 0, 0.01L},
                             {1, 1, 1, 0.5L},
                             {1e-4000L, 1e-4000L, 2, 1e-4000L},
                             {1e4000L, -1e4000L, 5, 1e-3L},
                             {2, -3, 1e-4900L, 1e-4900L},
                             {-2, 2, 0.1L, 1e4900L}};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-3, 3);
  for (int i = 0; i < 2000; ++i) cases.push_back({unit(random), unit(random), unit(random) * 10, 1e-4L * (i % 50 + 1)});
  for (const Case& c : cases) {
    state.X = c.X;
    state.Y = c.Y;
    state.K = c.K;
    state.Step = c.Step;
    AcceptedStep();
    OtherReal X = ToOther(c.X), Y = ToOther(c.Y);
    const OtherReal K = ToOther(c.K);
    scheme::FullSteps(X, Y, scheme::RhsY<OtherReal>{K}, ToOther(c.Step));
    ASSERT_EQ(BitsOf(state.X), BitsOfOther(X)) << Digits(c.X) << " " << Digits(c.Y);
    ASSERT_EQ(BitsOf(state.Y), BitsOfOther(Y)) << Digits(c.X) << " " << Digits(c.Y);
  }
  struct Pinned {
    Case from;
    RealBits X, Y;
  };
  const Pinned pinned[] = {
      {{1, 0, 2, 0.01L}, {0x3FFF, 0x8001A36E2EB1C433}, {0xBFF8, 0xA4A52B3651980512}},
      {{1, 1, 1, 0.5L}, {0x3FFF, 0xD000000000000000}, {0xBFFD, 0xA13782AAAAAAAAAC}},
      {{1e-4000L, 1e-4000L, 2, 1e-4000L}, {0x0C17, 0x9C3D73864F3805C0}, {0x0C17, 0x9C3D73864F3805C0}},
      {{-2, 2, 0.1L, 1e4900L}, {0x7FFF, 0x8000000000000000}, {0xFFFF, 0xC000000000000000}},  // +inf, NaN
  };
  for (const Pinned& p : pinned) {
    state.X = p.from.X;
    state.Y = p.from.Y;
    state.K = p.from.K;
    state.Step = p.from.Step;
    AcceptedStep();
    EXPECT_EQ(BitsOf(state.X), p.X) << Digits(p.from.X) << " " << Digits(p.from.Y);
    EXPECT_EQ(BitsOf(state.Y), p.Y) << Digits(p.from.X) << " " << Digits(p.from.Y);
  }
}
