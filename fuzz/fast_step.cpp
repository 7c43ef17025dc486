// The fast and the plain IntegrateStep from the same arbitrary state: X, Y, Step, K and the
// two tolerances as raw 80-bit patterns from the fuzz bytes, then a few calls of each, X, Y and
// Step compared bit for bit after every call. Step is kept finite and nonzero, as the program
// keeps it; everything else may be anything, invalid encodings included. Built with the x87
// Real it takes the x87 fast step, with the software Real the soft one.
#include "model/fast_step.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "model/integrator.h"
#include "model/scheme.h"
#include "model/state.h"

namespace {

Real Take(const std::uint8_t*& data, std::size_t& size) {
  unsigned char bytes[sizeof(Real)] = {};
  const std::size_t n = size < 10 ? size : 10;
  std::memcpy(bytes, data, n);
  data += n;
  size -= n;
  Real v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

bool Same(Real a, Real b) { return BitsOf(a) == BitsOf(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#if defined(VDP_FAST_STEP) || defined(VDP_SOFT_FAST_STEP)
  ProgramState start{};
  start.X = Take(data, size);
  start.Y = Take(data, size);
  start.Step = Take(data, size);
  start.K = Take(data, size);
  start.EpsilonX = Take(data, size);
  start.EpsilonY = Take(data, size);
  if (!(fabs(start.Step) <= std::numeric_limits<Real>::max()) || start.Step == 0) return 0;
#ifdef VDP_SOFT_FAST_STEP
  // A Step far above the soft step's guards (2^1000) or tolerances far below them (2^-1000)
  // only hand the call to the plain step at once, whose thousands of halvings then take as many
  // software trials; the region around the guards stays in.
  const Real tiny = RealFromBits(0x3FFF - 1100, 1ull << 63), huge = RealFromBits(0x3FFF + 1100, 1ull << 63);
  if (fabs(start.EpsilonX) < tiny || fabs(start.EpsilonY) < tiny || fabs(start.Step) > huge) return 0;
#endif
  const int calls = size > 0 ? 1 + data[0] % 8 : 1;
  ProgramState plain = start, fast = start;
  for (int i = 0; i < calls; ++i) {
    state = plain;
    PlainIntegrateStep();
#ifdef VDP_SOFT_FAST_STEP
    // Both steps share the accepted step, which runs on the software Real's common cases
    // first: it is held against the scheme's lines on Real.
    Real X = plain.X, Y = plain.Y;
    scheme::FullSteps(X, Y, scheme::RhsY<Real>{plain.K}, state.Step);
    if (!Same(X, state.X) || !Same(Y, state.Y)) {
      std::fprintf(stderr, "the accepted step differs from the scheme on Real after call %d\n", i + 1);
      std::abort();
    }
#endif
    plain = state;
    state = fast;
    FastIntegrateStep();
    fast = state;
    if (!Same(plain.X, fast.X) || !Same(plain.Y, fast.Y) || !Same(plain.Step, fast.Step)) {
      std::fprintf(stderr, "fast and plain step differ after call %d\n", i + 1);
      std::abort();
    }
  }
#else
  (void)data;
  (void)size;
#endif
  return 0;
}
