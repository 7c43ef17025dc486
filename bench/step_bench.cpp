// The fast IntegrateStep against the plain one where the benchmark library is missing (the
// browser build, run on Node): alternating rounds of 200 000 calls each over the same
// trajectory from the start-up state, for K = 2, K = 5 and K = 0.1 (not a double). Prints
// the medians of each one's time per call and of their ratio in a round: a shared machine's
// noise moves single rounds, seldom the median.
//
//   vdp-step-bench [ROUNDS]   (default 21)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/integrator.h"
#include "model/state.h"

namespace {

constexpr int kCalls = 200'000;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Seconds(void (*step)(), Real K) {
  SetDefaults();
  state.K = K;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) step();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  struct Parameter {
    const char* name;
    Real K;
  };
  const Parameter parameters[] = {{"K=2", 2}, {"K=5", 5}, {"K=0.1", RealFromBits(0x3FFB, 0xCCCCCCCCCCCCCCCD)}};
  for (const Parameter& p : parameters) {
    std::vector<double> plain, fast, ratio;
    for (int r = 0; r < rounds; ++r) {
      plain.push_back(Seconds(PlainIntegrateStep, p.K));
      fast.push_back(Seconds(IntegrateStep, p.K));
      ratio.push_back(fast.back() / plain.back());
    }
    std::printf("%-6s plain %6.1f ns, fast %6.1f ns a call: fast/plain %.3f\n", p.name, 1e9 * Median(plain) / kCalls,
                1e9 * Median(fast) / kCalls, Median(ratio));
  }
  return 0;
}
