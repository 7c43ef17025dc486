// Runs the fast and the plain IntegrateStep side by side and compares X, Y and Step bit for
// bit after every call: along trajectories of many parameter sets, from random states, and
// with tolerances set exactly to the plain trial's own estimates and one ulp either side.
//
//   vdp-lockstep [SCALE]   (SCALE multiplies every call count; default 1: over 10^8 calls)
//
// Prints the calls per scenario and how the fast step took them; exits 1 at the first
// difference, with the state that shows it.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "model/fast_step.h"
#include "model/integrator.h"
#include "model/scheme.h"
#include "model/state.h"

#if !defined(VDP_FAST_STEP) && !defined(VDP_SOFT_FAST_STEP)
int main() {
  std::puts("vdp-lockstep: this build has no fast step; IntegrateStep is the plain one");
  return 0;
}
#else

namespace {

std::uint64_t totalCalls = 0;

// How the fast step took the calls since the last report.
std::string Taken() {
  static FastStepCounts last{};
  const FastStepCounts now = FastStepStats();
  char text[200];
  std::snprintf(text, sizeof text, "decided %llu, guarded %llu, too close %llu, undecided %llu, flagged %llu",
                now.fast - last.fast, now.guarded - last.guarded, now.uncertain - last.uncertain,
                now.undecided - last.undecided, now.flagged - last.flagged);
  last = now;
  return text;
}

bool Same(Real a, Real b) { return BitsOf(a) == BitsOf(b); }
bool Finite(Real v) { return fabs(v) <= std::numeric_limits<Real>::max(); }

// Positive Reals as consecutive integers: exponent word above the 63 low significand bits
// (the integer bit is implied by the exponent), so the order of values is kept.
unsigned __int128 IndexOf(Real v) {
  const RealBits b = BitsOf(v);
  return (static_cast<unsigned __int128>(b.signExponent) << 63) | (b.significand & ~(1ull << 63));
}
Real FromIndex(unsigned __int128 i) {
  const auto exponent = static_cast<std::uint16_t>(i >> 63);
  const std::uint64_t low = static_cast<std::uint64_t>(i) & ~(1ull << 63);
  return RealFromBits(exponent, low | (exponent != 0 ? 1ull << 63 : 0));
}
// The neighbours of a positive finite Real.
Real Below(Real v) { return FromIndex(IndexOf(v) - 1); }
Real Above(Real v) { return FromIndex(IndexOf(v) + 1); }

void Print(const char* name, Real v) {
  const RealBits bits = BitsOf(v);
  std::printf("  %-9s %04X:%016" PRIX64 "  %.21Lg\n", name, bits.signExponent, bits.significand, HostLongDouble(v));
}

void Report(const char* scenario, const char* which, const ProgramState& before, const ProgramState& plain) {
  std::printf("DIFFERENCE in %s (%s) after %" PRIu64 " calls. State before the call:\n", scenario, which, totalCalls);
  Print("X", before.X);
  Print("Y", before.Y);
  Print("Step", before.Step);
  Print("K", before.K);
  Print("EpsilonX", before.EpsilonX);
  Print("EpsilonY", before.EpsilonY);
  std::puts("plain step:");
  Print("X", plain.X);
  Print("Y", plain.Y);
  Print("Step", plain.Step);
  std::printf("%s:\n", which);
  Print("X", state.X);
  Print("Y", state.Y);
  Print("Step", state.Step);
  std::exit(1);
}

// One call of the plain step and of each build of the fast one from the current state; on a
// difference, reports and ends the run. Leaves the state after the call.
void Compare(const char* scenario) {
  const ProgramState before = state;
  PlainIntegrateStep();
  const ProgramState plain = state;
#if VDP_SOFT_REAL
  // The accepted step runs on the software Real's common cases and falls back to the general
  // operations: both share every call, so it is held against the scheme's lines on Real here.
  state = before;
  state.Step = plain.Step;
  scheme::FullSteps(state.X, state.Y, scheme::RhsY<Real>{state.K}, state.Step);
  if (!Same(state.X, plain.X) || !Same(state.Y, plain.Y)) Report(scenario, "the scheme on Real", before, plain);
#endif
  for (const FastStepBuild& build : FastStepBuilds()) {
    state = before;
    build.step();
    if (!Same(state.X, plain.X) || !Same(state.Y, plain.Y) || !Same(state.Step, plain.Step))
      Report(scenario, build.name, before, plain);
  }
  ++totalCalls;
}

struct Trajectory {
  const char* name;
  Real K, EpsilonX, EpsilonY, X0, Y0, Step;
  double calls;  // at scale 1
};

const Real kHuge = 1e300L, kTiny = 1e-300L;

// K = 1/3 and 0.1 are not doubles; 1/3 is the Real nearest, 0.1 too.
const Trajectory kTrajectories[] = {
    {"start-up, K=2", 2, 0.0005L, 0.0005L, 0, 0, 5e-14L, 1.5e7},
    {"K=5", 5, 0.0005L, 0.0005L, 0, 0, 5e-14L, 1.5e7},
    {"K=0.1 (not a double)", 0.1L, 0.0005L, 0.0005L, 1, 1, 5e-14L, 1e7},
    {"K=1/3 (not a double)", 1.0L / 3, 1e-6L, 1e-6L, 0.5L, -0.25L, 5e-14L, 1e7},
    {"K=0.5", 0.5L, 1e-8L, 1e-8L, 2, 0, 5e-14L, 5e6},
    {"K=10", 10, 1e-4L, 1e-4L, 0, 0, 5e-14L, 5e6},
    {"K=100", 100, 1e-3L, 1e-3L, 0, 0, 5e-14L, 5e6},
    {"K=-1", -1, 0.0005L, 0.0005L, 1, 1, 5e-14L, 5e6},
    {"K=0", 0, 1e-10L, 1e-10L, 1, 0, 5e-14L, 5e6},
    {"K=1e30", 1e30L, 0.0005L, 0.0005L, 0.5L, 0.5L, 5e-14L, 1e6},
    {"K=1e-30", 1e-30L, 0.0005L, 0.0005L, 1, 0, 5e-14L, 2e6},
    {"K=1e4000 (beyond double)", 1e4000L, 0.0005L, 0.0005L, 0.5L, 0.5L, 5e-14L, 2e5},
    {"K=1e-4000 (beyond double)", 1e-4000L, 0.0005L, 0.0005L, 1, 0, 5e-14L, 2e5},
    {"tolerance 1e-12", 2, 1e-12L, 1e-12L, 0, 0, 5e-14L, 5e6},
    {"tolerance 1e-2", 2, 1e-2L, 1e-2L, 0, 0, 5e-14L, 5e6},
    {"tolerances 1e-12 and 1e-2", 3, 1e-12L, 1e-2L, 1, -1, 5e-14L, 3e6},
    {"tolerance 0", 2, 0, 0, 1, 1, 5e-14L, 300},
    {"tolerance negative", 2, -1e-3L, -1e-3L, 1, 1, 5e-14L, 300},
    {"huge tolerance, Step to overflow", 2, kHuge* kHuge, kHuge* kHuge, 0, 0, 5e-14L, 20000},
    {"subnormal Step", 2, 0.0005L, 0.0005L, 0, 0, 1e-4940L, 2e5},
    {"tiny point", 2, 1e-20L, 1e-20L, kTiny, -kTiny, 5e-14L, 2e5},
    {"point beyond double", 2, 0.0005L, 0.0005L, 1e-4000L, 1e-4000L, 5e-14L, 2e5},
    {"huge point", 2, 0.0005L, 0.0005L, 1e200L, -1e200L, 5e-14L, 2e5},
    {"tolerance 1e-300", 2, kTiny, kTiny, 1, 1, 1e-30L, 1e5},
};

// The state a trajectory starts from.
void StartAt(const Trajectory& t) {
  state.K = t.K;
  state.EpsilonX = t.EpsilonX;
  state.EpsilonY = t.EpsilonY;
  state.X = t.X0;
  state.Y = t.Y0;
  state.Step = t.Step;
}

void RunTrajectory(const Trajectory& t, double scale) {
  StartAt(t);
  const auto calls = static_cast<std::uint64_t>(t.calls * scale) + 1;
  for (std::uint64_t i = 0; i < calls; ++i) {
    Compare(t.name);
    // A trajectory that left the finite numbers starts again.
    if (!Finite(state.X) || !Finite(state.Y)) {
      state.X = t.X0;
      state.Y = t.Y0;
    }
  }
  std::printf("%-34s %12" PRIu64 " calls: %s\n", t.name, calls, Taken().c_str());
}

std::mt19937_64 rng(12);

Real RandomReal(int minExponent, int maxExponent, bool allowNegative) {
  const int e = std::uniform_int_distribution<int>(minExponent, maxExponent)(rng);
  Real v = std::ldexp(1.0L + std::uniform_real_distribution<double>(0, 1)(rng), e);
  v = v + Real(std::ldexp(static_cast<long double>(rng() >> 11), e - 116));  // low bits of the significand
  if (allowNegative && (rng() & 1)) v = -v;
  return v;
}

// Random states: coordinates, Step, K and tolerances over wide ranges, one call each.
void RunRandom(double scale) {
  const auto calls = static_cast<std::uint64_t>(1e7 * scale) + 1;
  for (std::uint64_t i = 0; i < calls; ++i) {
    state.X = (rng() % 16 == 0) ? 0 : RandomReal(-60, 12, true);
    state.Y = (rng() % 16 == 0) ? 0 : RandomReal(-60, 12, true);
    state.Step = RandomReal(-70, -1, false);
    state.K = (rng() % 8 == 0) ? 0 : RandomReal(-20, 10, true);
    // Tolerances mostly where the estimates are, so that every branch is taken.
    state.EpsilonX = RandomReal(-120, -1, false);
    state.EpsilonY = RandomReal(-120, -1, false);
    if (rng() % 64 == 0) state.X = RandomReal(-1100, 1100, true);
    if (rng() % 64 == 0) state.K = RandomReal(-1100, 1100, true);
    if (rng() % 64 == 0) state.Step = RandomReal(-1100, 30, false);
    Compare("random states");
  }
  std::printf("%-34s %12" PRIu64 " calls: %s\n", "random states", calls, Taken().c_str());
}

// The plain trial's estimate of one axis, found through the step's own decision: with the
// other tolerance huge, the first trial passes (and Step doubles) exactly when Eps >= Error.
// Bisects over the bit patterns of positive Reals, which order like the values.
Real EstimateOf(bool xAxis, const ProgramState& at) {
  auto passes = [&](Real eps) {
    state = at;
    (xAxis ? state.EpsilonX : state.EpsilonY) = eps;
    (xAxis ? state.EpsilonY : state.EpsilonX) = 1e4000L;
    PlainIntegrateStep();
    return state.Step == 2 * at.Step;
  };
  if (passes(0)) return 0;
  unsigned __int128 lo = 0, hi = IndexOf(1e4000L);  // passes(lo) false, passes(hi) true
  while (hi - lo > 1) {
    const unsigned __int128 mid = lo + (hi - lo) / 2;
    if (passes(FromIndex(mid)))
      hi = mid;
    else
      lo = mid;
  }
  return FromIndex(hi);
}

// From states along a trajectory: every tolerance pair from E and 16 E, one ulp either side of
// them, and a little further, on each axis, where E is that axis's plain estimate.
void RunEdges(const Trajectory& t, double scale) {
  StartAt(t);
  const auto points = static_cast<std::uint64_t>(1e4 * scale) + 1;
  std::uint64_t calls = 0;
  for (std::uint64_t i = 0; i < points; ++i) {
    for (int j = 0; j < 97; ++j) PlainIntegrateStep();
    const ProgramState at = state;
    const Real ex = EstimateOf(true, at), ey = EstimateOf(false, at);
    // Exactly at the estimate and one ulp either side (the plain step decides), and a few
    // bound-widths away (the double trial just decides): for the halving and the doubling test.
    auto around = [](Real e, Real out[14]) {
      const Real e16 = 16 * e;
      const Real list[14] = {Below(e),
                             e,
                             Above(e),
                             e * (1 - 0x1p-32L),
                             e * (1 + 0x1p-24L),
                             e * (1 - 0x1p-16L),
                             e * (1 + 0x1p-8L),
                             Below(e16),
                             e16,
                             Above(e16),
                             e16 * (1 + 0x1p-32L),
                             e16 * (1 - 0x1p-24L),
                             e16 * (1 + 0x1p-16L),
                             e16 * (1 - 0x1p-8L)};
      std::memcpy(out, list, sizeof list);
    };
    Real xs[14], ys[14];
    around(ex, xs);
    around(ey, ys);
    for (Real epsX : xs)
      for (Real epsY : ys) {
        if (!(epsX > 0) || !(epsY > 0)) continue;
        state = at;
        state.EpsilonX = epsX;
        state.EpsilonY = epsY;
        Compare("tolerances at the estimates");
        ++calls;
      }
    state = at;
  }
  std::printf("%-34s %12" PRIu64 " calls (%s): %s\n", "tolerances at the estimates", calls, t.name, Taken().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const double scale = argc > 1 ? std::strtod(argv[1], nullptr) : 1.0;
  if (!(scale > 0)) {
    std::fputs("usage: vdp-lockstep [SCALE]\n", stderr);
    return 2;
  }
  for (const Trajectory& t : kTrajectories) RunTrajectory(t, scale);
  RunRandom(scale);
  RunEdges(kTrajectories[0], scale);
  RunEdges(kTrajectories[3], scale);
  RunEdges(kTrajectories[5], scale);
  const FastStepCounts& c = FastStepStats();
  std::printf("the fast step's builds compared:");
  for (const FastStepBuild& build : FastStepBuilds()) std::printf(" %s", build.name);
  std::printf("\nall %" PRIu64
              " calls identical; fast step: %llu decided in double, %llu guarded, %llu too close, "
              "%llu undecided, %llu flagged by the double unit\n",
              totalCalls, c.fast, c.guarded, c.uncertain, c.undecided, c.flagged);
  return 0;
}
#endif
