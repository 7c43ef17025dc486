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
#include "platform/utf8.h"
#include "views/views.h"

namespace {

// The whole help, one line per option; the manual page is made from it.
constexpr const char* kHelp =
    "Usage: vdp [OPTION]...\n"
    "Explore the phase plane of the Van der Pol oscillator in a window.\n"
    "\n"
    "Options:\n"
    "      --speed N     plot N accepted steps per second (default: as fast as the machine goes)\n"
    "      --views LIST  start with the views of LIST shown: cycle,nullclines,field,time,\n"
    "                    numbers,lienard,sweep or all\n"
    "                    (also written --speed=N, --views=LIST)\n"
    "  -h, --help        print this help and exit\n"
    "      --version     print the version and exit\n";

int UsageError(const char* message, const char* arg) {
  // The argument shown escaped: an argument is outside input, and a control character in it
  // must not reach the user's terminal.
  std::fprintf(stderr, "vdp: %s '%s'\nTry 'vdp --help' for more information.\n", message, utf8::Printable(arg).c_str());
  return 2;
}

// Whether argv[i] is the option NAME, given as "NAME VALUE" (i then moves past the value) or
// "NAME=VALUE"; value is null when it is missing.
bool OptionValue(int argc, char** argv, int& i, const char* name, const char*& value) {
  const std::size_t length = std::strlen(name);
  if (std::strncmp(argv[i], name, length) != 0) return false;
  if (argv[i][length] == '=') {
    value = argv[i] + length + 1;
  } else if (argv[i][length] == '\0') {
    value = i + 1 < argc ? argv[++i] : nullptr;
  } else {
    return false;
  }
  return true;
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
    } else if (const char* value = nullptr; OptionValue(argc, argv, i, "--speed", value)) {
      double rate = 0;
      if (!value || !pacing::ParseRate(value, rate)) {
        return UsageError("--speed takes a number of steps per second from 1 to 1e9, not", value ? value : "");
      }
      pacing::SetRate(rate);
    } else if (OptionValue(argc, argv, i, "--views", value)) {
      std::string message;
      if (!value || !views::ParseList(value, views::Requested(), message)) {
        return UsageError(
            "--views takes a comma-separated list of cycle, nullclines, field, time, numbers, lienard, sweep or all, "
            "not",
            value ? value : "");
      }
    } else if (arg[0] == '-') {
      return UsageError("unknown option", arg);
    } else {
      return UsageError("unexpected argument", arg);
    }
  }

  platform::ResetServices();
#ifndef __EMSCRIPTEN__
  // Without a display the program says so on its text screen; what to do instead is said
  // beside it, on standard error.
  platform::AttachEventLog([](const std::string& event) {
    if (event == "console Graphics hardware not detected") {
      std::fputs(
          "vdp: no display for the window: run it on a desktop (DISPLAY or WAYLAND_DISPLAY set), "
          "or without one as vdp-script (see vdp-script --help)\n",
          stderr);
    }
  });
#endif
  try {
    RunProgram();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}
