// vdp's main loop in its window against the bare integrator, over the same trajectory: the
// start-up state and the same number of accepted steps. Needs a display (a desktop, or
// xvfb-run -a vdp-window-bench). Prints both rates and their ratio.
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
#include "model/integrator.h"
#include "model/state.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sdl/window.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double BarePassesPerSecond(std::uint64_t passes, void (*step)() = IntegrateStep) {
  SetDefaults();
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
double WindowPassesPerSecond(std::uint64_t passes) {
  platform::ResetServices();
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
  std::vector<double> overBare, overPlain;
  for (int round = 0; round < rounds; ++round) {
    const double p = BarePassesPerSecond(passes, PlainIntegrateStep);
    const double b = BarePassesPerSecond(passes);
    const double w = WindowPassesPerSecond(passes);
    std::printf("round %d: bare plain step %.0f calls/s, bare IntegrateStep %.0f calls/s, vdp main loop in the window %.0f "
                "passes/s\n",
                round + 1, p, b, w);
    overBare.push_back(w / b);
    overPlain.push_back(w / p);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  std::printf("\n%llu passes, %d rounds, medians of the rounds' ratios\n"
              "vdp main loop in the window over the bare IntegrateStep: %.3f\n"
              "vdp main loop in the window over the plain step: %.3f\n",
              static_cast<unsigned long long>(passes), rounds, median(overBare), median(overPlain));
  return 0;
}
