// The fast IntegrateStep against the plain one, and vdp-script's main loop (which calls the
// fast one) against the bare plain step: in alternating rounds over the same trajectory, from
// the start-up state, for K = 2, K = 5 and K = 0.1 (not a double). Prints the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/program.h"
#include "backends/script/script.h"
#include "model/fast_step.h"
#include "model/integrator.h"
#include "model/state.h"

namespace {

constexpr std::uint64_t kPasses = 1'000'000;

struct Parameter {
  const char* name;
  Real K;
  const char* typed;  // as typed into the entry field
};
const Parameter kParameters[] = {{"K=2", 2, "2"}, {"K=5", 5, "5"}, {"K=0.1", 0.1L, "0.1"}};

void BareRun(void (*step)(), Real K) {
  SetDefaults();
  state.K = K;
  state.X = state.Y = 0;
  for (std::uint64_t i = 0; i < kPasses; ++i) step();
  benchmark::DoNotOptimize(state.X);
}

// The whole program headless: K set through the menu, then kPasses passes of the main loop.
std::vector<script::Line> PlotScript(const Parameter& p) {
  std::vector<script::Line> lines;
  script::ParseError error;
  script::Parse(
      std::string("type k\ntype k\ntype ") + p.typed + "\nkey Enter\nkey Esc\nrun " + std::to_string(kPasses - 1),
      lines, error);
  return lines;
}

void Alternating(benchmark::State& bench, const Parameter& p) {
  const auto lines = PlotScript(p);
  using Clock = std::chrono::steady_clock;
  Clock::duration plain{}, fast{}, loop{};
  for (auto _ : bench) {
    const auto t0 = Clock::now();
    BareRun(PlainIntegrateStep, p.K);
    const auto t1 = Clock::now();
    BareRun(IntegrateStep, p.K);
    const auto t2 = Clock::now();
    script::Run(lines, {}, RunProgram, nullptr);
    const auto t3 = Clock::now();
    plain += t1 - t0;
    fast += t2 - t1;
    loop += t3 - t2;
  }
  const double steps = static_cast<double>(bench.iterations()) * kPasses;
  auto rate = [&](Clock::duration d) { return steps / std::chrono::duration<double>(d).count(); };
  bench.counters["plain_per_s"] = rate(plain);
  bench.counters["fast_per_s"] = rate(fast);
  bench.counters["loop_per_s"] = rate(loop);
  bench.counters["fast_time_over_plain"] = rate(plain) / rate(fast);
  bench.counters["loop_over_plain"] = rate(loop) / rate(plain);
}

BENCHMARK_CAPTURE(Alternating, K2, kParameters[0])->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK_CAPTURE(Alternating, K5, kParameters[1])->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK_CAPTURE(Alternating, K0_1, kParameters[2])->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace

BENCHMARK_MAIN();
