// vdp: the Van der Pol phase plane explorer in its window. Runs the program and ends the
// process with the program's exit code.
//
//   vdp [OPTION]...      (the options: kHelp below)
#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "platform/backend.h"
#include "platform/platform.h"

namespace {

// The whole help, one line per option; the manual page is made from it.
constexpr const char* kHelp =
    "Usage: vdp [OPTION]...\n"
    "Explore the phase plane of the Van der Pol oscillator in a window.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n";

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
