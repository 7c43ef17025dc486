// vdp's main loop in its window against the bare integrator, over the same trajectory: the
// start-up state and the same number of accepted steps, for K = 2, K = 5 and K = 0.1 (not a
// double), and the window's loop with every view shown against it with none. Needs a display (a desktop, or xvfb-run -a
// vdp-window-bench). Prints the ratios.
//
//   vdp-window-bench [PASSES] [ROUNDS]      defaults: 10000000 passes, 5 rounds
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program.h"
#include "backends/sdl/window.h"
#include "model/integrator.h"
#include "model/state.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "views/views.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The K of a run, as typed into the menu and as its value.
struct Parameter {
  const char* typed;
  Real K;
};

double BarePassesPerSecond(std::uint64_t passes, const Parameter& p, void (*step)() = IntegrateStep) {
  SetDefaults();
  state.K = p.K;
  state.X = state.Y = 0;
  const Clock::time_point start = Clock::now();
  for (std::uint64_t i = 0; i < passes; ++i) step();
  const Clock::time_point end = Clock::now();
  volatile Real sink = state.X;
  (void)sink;
  return passes / Seconds(end - start);
}

// The whole program in its window, timed from the moment the window is open: the axes, then
// the main loop's passes, each with its plot, mouse poll and key test. Each pass polls twice.
// K other than the start-up 2 is typed into the menu first, as keys waiting at the start.
double WindowPassesPerSecond(std::uint64_t passes, const Parameter& p, views::Set shown = 0) {
  platform::ResetServices();
  views::Requested() = shown;
  if (p.K != 2) {
    for (const char c : std::string("kk") + p.typed) platform::PushKey(static_cast<std::uint8_t>(c));
    platform::PushKey(kEnter);
    platform::PushKey(kEsc);
  }
  sdlwindow::EndAfterPolls(2 * passes);
  try {
    RunProgram();
  } catch (const sdlwindow::PollLimitReached&) {
    const Clock::time_point end = Clock::now();
    CloseGraph();
    sdlwindow::EndAfterPolls(0);
    return passes / Seconds(end - sdlwindow::OpenedAt());
  } catch (const ProgramExit& exit) {
    std::fprintf(stderr, "vdp-window-bench: the program ended with code %d before its last pass (no display?)\n",
                 exit.code);
    std::exit(1);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t passes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) / 32 * 32 : 10'000'000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (passes == 0 || rounds < 1) {
    std::fprintf(stderr, "usage: vdp-window-bench [PASSES (at least 32)] [ROUNDS]\n");
    return 2;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "vdp-window-bench: no display (%s); run it on a desktop or under xvfb-run -a\n",
                 SDL_GetError());
    return 1;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // Each round times the three side by side, so that its ratios share the machine's state of
  // the moment; the medians of the rounds' ratios are the figures.
  const Parameter parameters[] = {{"2", 2}, {"5", 5}, {"0.1", 0.1L}};
  std::printf("%llu passes, %d rounds, medians of the rounds' ratios (and the range over the plain step)\n",
              static_cast<unsigned long long>(passes), rounds);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  for (const Parameter& parameter : parameters) {
    std::vector<double> overBare, overPlain, viewsOn;
    for (int round = 0; round < rounds; ++round) {
      const double p = BarePassesPerSecond(passes, parameter, PlainIntegrateStep);
      const double b = BarePassesPerSecond(passes, parameter);
      const double w = WindowPassesPerSecond(passes, parameter);
      const double v = WindowPassesPerSecond(passes, parameter, views::kAll);
      viewsOn.push_back(v / w);
      overBare.push_back(w / b);
      overPlain.push_back(w / p);
    }
    const auto [lowPlain, highPlain] = std::minmax_element(overPlain.begin(), overPlain.end());
    std::printf("K=%s: the window's loop over the bare IntegrateStep %.3f, over the plain step %.3f (%.3f-%.3f)\n",
                parameter.typed, median(overBare), median(overPlain), *lowPlain, *highPlain);
    std::printf("K=%s: with every view shown over with none %.3f\n", parameter.typed, median(viewsOn));
    std::fflush(stdout);
  }
  return 0;
}
