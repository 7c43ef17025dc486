// The main loop of vdp-script against the bare integrator, over the same trajectory: the
// start-up state and the same number of accepted steps. Prints both rates and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/program.h"
#include "model/integrator.h"
#include "model/state.h"
#include "platform/script/script.h"

namespace {

constexpr std::uint64_t kPasses = 1'000'000;

void BareIntegrateStep(benchmark::State& bench) {
  for (auto _ : bench) {
    state.K = 2;
    state.EpsilonX = state.EpsilonY = 0.0005L;
    state.Step = 5e-14L;
    state.X = state.Y = 0;
    for (std::uint64_t i = 0; i < kPasses; ++i) IntegrateStep();
    benchmark::DoNotOptimize(state.X);
  }
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * kPasses));
}

// The whole program headless: start-up, axes, then kPasses passes of the main loop, each
// with its plot, mouse poll and key test; the script runs out at the last poll.
void ScriptMainLoop(benchmark::State& bench) {
  std::vector<script::Line> lines;
  script::ParseError error;
  script::Parse("run " + std::to_string(kPasses - 1), lines, error);
  for (auto _ : bench) {
    script::Run(lines, {}, RunProgram, nullptr);
  }
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * kPasses));
}

BENCHMARK(BareIntegrateStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ScriptMainLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto found = run.counters.find("items_per_second");
      if (found != run.counters.end()) rates[run.benchmark_name()] = found->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double bare = reporter.rates["BareIntegrateStep/min_time:2.000"];
  const double loop = reporter.rates["ScriptMainLoop/min_time:2.000"];
  if (bare > 0 && loop > 0) {
    std::printf("\nbare IntegrateStep: %.0f calls/s\nvdp-script main loop: %.0f passes/s\nratio: %.3f\n", bare, loop,
                loop / bare);
  }
  benchmark::Shutdown();
  return 0;
}
