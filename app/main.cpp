// vdp: the Van der Pol phase plane explorer in its window. Runs the program and ends the
// process with the program's exit code.
//
//   vdp [OPTION]...      (the options: kHelp below)
#include <cstdio>
#include <cstring>
#include <string>

#include "app/program.h"
#include "platform/backend.h"
#include "platform/pacing.h"
#include "platform/platform.h"
#include "views/views.h"

namespace {

// The whole help, one line per option; the manual page is made from it.
constexpr const char* kHelp =
    "Usage: vdp [OPTION]...\n"
    "Explore the phase plane of the Van der Pol oscillator in a window.\n"
    "\n"
    "Options:\n"
    "      --speed N     plot N accepted steps per second (default: as fast as the machine goes)\n"
    "      --views LIST  start with the views of LIST shown: cycle,nullclines,field,time or all\n"
    "  -h, --help        print this help and exit\n"
    "      --version     print the version and exit\n";

int UsageError(const char* message, const char* arg) {
  std::fprintf(stderr, "vdp: %s '%s'\nTry 'vdp --help' for more information.\n", message, arg);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Options are read before anything of the program starts; without options it runs as ever.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (std::strcmp(arg, "--version") == 0) {
      std::puts("vdp " VDP_VERSION);
      return 0;
    } else if (std::strcmp(arg, "--speed") == 0) {
      double rate = 0;
      if (i + 1 == argc || !pacing::ParseRate(argv[i + 1], rate)) {
        return UsageError("--speed takes a number of steps per second from 1 to 1e9, not",
                          i + 1 < argc ? argv[i + 1] : "");
      }
      pacing::SetRate(rate);
      ++i;
    } else if (std::strcmp(arg, "--views") == 0) {
      std::string message;
      if (i + 1 == argc || !views::ParseList(argv[i + 1], views::Requested(), message)) {
        return UsageError("--views takes a comma-separated list of cycle, nullclines, field, time or all, not",
                          i + 1 < argc ? argv[i + 1] : "");
      }
      ++i;
    } else if (arg[0] == '-') {
      return UsageError("unknown option", arg);
    } else {
      return UsageError("unexpected argument", arg);
    }
  }

  platform::ResetServices();
  try {
    RunProgram();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}
