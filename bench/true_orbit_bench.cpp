// The main loop with the orbit view shown against it with the view hidden, the strip host
// attached as a window hosts it and presented as a window presents it (the layers brought up
// to date and the strip drawn every 16 ms, on the loop's thread). The true orbit is computed
// on a thread of its own: the loop keeps its speed. Rounds alternate, so that a drift of the
// machine's speed affects both alike; prints both rates and their ratio for each K.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "backends/script/script.h"
#include "host/strip_host.h"
#include "model/observer.h"
#include "views/views.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t kPasses = 2'000'000;

double Milliseconds() { return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(); }

// A window's presents: every 16 ms of the run, the layers and the strip, as the window does
// between passes of the loop.
class Presenter final : public Observer {
 public:
  explicit Presenter(strip::Host& host) : host_(host) {}
  void Restart(const ProgramState&) override {}
  void Step(const ProgramState&) override {
    if ((++count_ & 1023) != 0) return;
    const double now = Milliseconds();
    if (now - last_ < 16) return;
    last_ = now;
    host_.UpdateLayers();
    if (host_.Due(100)) host_.Draw(false);
  }

 private:
  strip::Host& host_;
  std::uint64_t count_ = 0;
  double last_ = 0;
};

// From (1, 0), not the equilibrium, where the true orbit would have nothing to compute.
std::vector<script::Line> Script(const char* K) {
  std::vector<script::Line> lines;
  script::ParseError error;
  script::Parse(std::string("type kk") + K + "\nkey Enter\ntype x1\nkey Enter\nkey Esc\nrun " + std::to_string(kPasses),
                lines, error);
  return lines;
}

struct Rates {
  double hidden = 0, shown = 0;
};
Rates rates[3];
const char* const kKs[3] = {"2", "5", "100"};

void Alternating(benchmark::State& bench) {
  const int which = static_cast<int>(bench.range(0));
  const auto lines = Script(kKs[which]);
  strip::Host host;
  Presenter presenter(host);
  Clock::duration hidden{}, shown{};
  for (auto _ : bench) {
    for (const views::Set set : {views::Set{0}, views::Set{views::kOrbit}}) {
      host.Open(Milliseconds);
      host.ShowViews(set);
      AttachObserver(&presenter);
      const auto t0 = Clock::now();
      script::Run(lines, {}, RunProgram, nullptr);
      const auto t1 = Clock::now();
      DetachObserver(&presenter);
      host.ShowViews(0);
      host.Close();
      (set ? shown : hidden) += t1 - t0;
    }
  }
  const double steps = static_cast<double>(bench.iterations()) * kPasses;
  rates[which] = {steps / std::chrono::duration<double>(hidden).count(),
                  steps / std::chrono::duration<double>(shown).count()};
  bench.counters["hidden_per_s"] = rates[which].hidden;
  bench.counters["orbit_per_s"] = rates[which].shown;
  bench.counters["ratio"] = rates[which].shown / rates[which].hidden;
}

BENCHMARK(Alternating)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (int i = 0; i < 3; ++i) {
    if (rates[i].hidden <= 0) continue;
    std::printf("K %s: orbit view hidden %.0f passes/s, shown %.0f passes/s, ratio %.3f\n", kKs[i], rates[i].hidden,
                rates[i].shown, rates[i].shown / rates[i].hidden);
  }
  benchmark::Shutdown();
  return 0;
}
