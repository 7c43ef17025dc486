// vdp: the Van der Pol phase plane explorer in its window. Runs the program and ends the
// process with the program's exit code.
//
//   vdp [--speed N]    N: accepted steps per second (default: as fast as the machine goes)
#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sdl/pacing.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    double rate = 0;
    if (std::strcmp(argv[i], "--speed") != 0 || i + 1 == argc || !pacing::ParseRate(argv[i + 1], rate)) {
      std::fprintf(stderr, "usage: vdp [--speed N]   (N: accepted steps per second, from 1 to 1e9)\n");
      return 2;
    }
    pacing::SetRate(rate);
    ++i;
  }
  platform::ResetServices();
  try {
    RunProgram();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}
