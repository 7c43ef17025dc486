// The fast and the plain IntegrateStep from the same arbitrary state: X, Y, Step, K and the
// two tolerances as raw 80-bit patterns from the fuzz bytes, then a few calls of each, X, Y and
// Step compared bit for bit after every call. Step is kept finite and nonzero, as the program
// keeps it; everything else may be anything, invalid encodings included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/fast_step.h"
#include "model/integrator.h"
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
#ifdef VDP_FAST_STEP
  ProgramState start{};
  start.X = Take(data, size);
  start.Y = Take(data, size);
  start.Step = Take(data, size);
  start.K = Take(data, size);
  start.EpsilonX = Take(data, size);
  start.EpsilonY = Take(data, size);
  if (!(__builtin_fabsl(start.Step) <= __LDBL_MAX__) || start.Step == 0) return 0;
  const int calls = size > 0 ? 1 + data[0] % 8 : 1;
  ProgramState plain = start, fast = start;
  for (int i = 0; i < calls; ++i) {
    state = plain;
    PlainIntegrateStep();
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
