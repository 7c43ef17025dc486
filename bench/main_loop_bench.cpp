// The main loop of vdp-script against the bare integrator, over the same trajectory: the
// start-up state and the same number of accepted steps. Prints both rates and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/program.h"
#include "backends/script/script.h"
#include "host/strip_host.h"
#include "instruments/cycles.h"
#include "model/integrator.h"
#include "model/observer.h"
#include "model/state.h"
#include "views/views.h"

namespace {

constexpr std::uint64_t kPasses = 1'000'000;
double bareRate = 0, loopRate = 0, instrumentsRate = 0, hostRate = 0, viewsRate = 0;

double Milliseconds() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BareRun() {
  SetDefaults();
  state.X = state.Y = 0;
  for (std::uint64_t i = 0; i < kPasses; ++i) IntegrateStep();
  benchmark::DoNotOptimize(state.X);
}

// The whole program headless: start-up, axes, then kPasses passes of the main loop, each
// with its plot, mouse poll and key test; the script runs out at the last poll.
std::vector<script::Line> PlotScript() {
  std::vector<script::Line> lines;
  script::ParseError error;
  script::Parse("run " + std::to_string(kPasses - 1), lines, error);
  return lines;
}

void BareIntegrateStep(benchmark::State& bench) {
  for (auto _ : bench) BareRun();
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * kPasses));
}

void ScriptMainLoop(benchmark::State& bench) {
  const auto lines = PlotScript();
  for (auto _ : bench) script::Run(lines, {}, RunProgram, nullptr);
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * kPasses));
}

// All in alternation (the bare integrator, the main loop, the main loop with the cycle
// instruments attached, with the strip host as a window hosts it with no view shown, and with
// every view shown), each timed on its own, so that a drift of the machine's speed during the
// run (other load, clock changes) affects the rates alike: the ratios come from here.
void Alternating(benchmark::State& bench) {
  const auto lines = PlotScript();
  using Clock = std::chrono::steady_clock;
  instruments::CycleInstruments meter;
  strip::Host host;
  Clock::duration bare{}, loop{}, instrumented{}, hosted{}, viewed{};
  for (auto _ : bench) {
    const auto t0 = Clock::now();
    BareRun();
    const auto t1 = Clock::now();
    script::Run(lines, {}, RunProgram, nullptr);
    const auto t2 = Clock::now();
    AttachObserver(&meter);
    script::Run(lines, {}, RunProgram, nullptr);
    DetachObserver(&meter);
    const auto t3 = Clock::now();
    host.Open(Milliseconds);
    host.ShowViews(0);
    script::Run(lines, {}, RunProgram, nullptr);
    host.Close();
    const auto t4 = Clock::now();
    host.Open(Milliseconds);
    host.ShowViews(views::kAll);
    script::Run(lines, {}, RunProgram, nullptr);
    host.Close();
    const auto t5 = Clock::now();
    bare += t1 - t0;
    loop += t2 - t1;
    instrumented += t3 - t2;
    hosted += t4 - t3;
    viewed += t5 - t4;
  }
  const double steps = static_cast<double>(bench.iterations()) * kPasses;
  bareRate = steps / std::chrono::duration<double>(bare).count();
  loopRate = steps / std::chrono::duration<double>(loop).count();
  bench.counters["bare_per_s"] = bareRate;
  bench.counters["loop_per_s"] = loopRate;
  instrumentsRate = steps / std::chrono::duration<double>(instrumented).count();
  bench.counters["ratio"] = loopRate / bareRate;
  bench.counters["instruments_ratio"] = instrumentsRate / bareRate;
  hostRate = steps / std::chrono::duration<double>(hosted).count();
  viewsRate = steps / std::chrono::duration<double>(viewed).count();
  bench.counters["views_to_host"] = viewsRate / hostRate;
  bench.counters["views_to_loop"] = viewsRate / loopRate;
}

BENCHMARK(BareIntegrateStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ScriptMainLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Alternating)->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (bareRate > 0 && loopRate > 0) {
    std::printf("\nin alternating rounds of %llu steps each:\n", static_cast<unsigned long long>(kPasses));
    std::printf("bare IntegrateStep: %.0f calls/s\nvdp-script main loop: %.0f passes/s\nratio: %.3f\n", bareRate,
                loopRate, loopRate / bareRate);
    std::printf("with the cycle instruments: %.0f passes/s\nratio: %.3f\n", instrumentsRate,
                instrumentsRate / bareRate);
    std::printf("with the strip host, no view shown: %.0f passes/s\nto the main loop alone: %.3f\n", hostRate,
                hostRate / loopRate);
    std::printf(
        "with the strip host, every view shown: %.0f passes/s\nto the host with none: %.3f\n"
        "to the main loop alone: %.3f\n",
        viewsRate, viewsRate / hostRate, viewsRate / loopRate);
  }
  benchmark::Shutdown();
  return 0;
}
