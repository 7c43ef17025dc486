// vdp: the Van der Pol phase plane explorer in its window. Runs the program and ends the
// process with the program's exit code.
//
//   vdp [OPTION]...      (the options: kHelp below)
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdio>
#include <optional>
#include <string>

#include "app/options.h"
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
    "      --views LIST  start with the views of LIST shown: cycle,nullclines,field,time,orbit,\n"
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

}  // namespace

int main(int argc, char** argv) {
  // Options are read before anything of the program starts; without options it runs as ever.
  const options::Option table[] = {
      {"--help", "-h", false, [](const char*) -> std::optional<int> { return options::PrintAndExit("vdp", kHelp); }},
      {"--version", "", false,
       [](const char*) -> std::optional<int> { return options::PrintAndExit("vdp", "vdp " VDP_VERSION "\n"); }},
      {"--speed", "", true,
       [](const char* value) -> std::optional<int> {
         double rate = 0;
         if (!value || !pacing::ParseRate(value, rate)) {
           return UsageError("--speed takes a number of steps per second from 1 to 1e9, not", value ? value : "");
         }
         pacing::SetRate(rate);
         return std::nullopt;
       }},
      {"--views", "", true,
       [](const char* value) -> std::optional<int> {
         std::string message;
         if (!value || !views::ParseList(value, views::Requested(), message)) {
           return UsageError(
               "--views takes a comma-separated list of cycle, nullclines, field, time, orbit, numbers, lienard, "
               "sweep or all, not",
               value ? value : "");
         }
         return std::nullopt;
       }},
  };
  // A lone "-" is no option of vdp's either.
  const auto status = options::Parse(
      argc, argv, table,
      [](const char* arg) -> std::optional<int> {
        return UsageError(arg[0] == '-' ? "unknown option" : "unexpected argument", arg);
      },
      [](const char* arg) -> std::optional<int> { return UsageError("unknown option", arg); });
  if (status) return *status;

  platform::ResetServices();
#ifndef __EMSCRIPTEN__
  // Without a display the program says so on its text screen; what to do instead is said
  // beside it, on standard error, when it waits for its key.
  platform::SetNoDisplayNote(
      "vdp: no display for the window: run it on a desktop (DISPLAY or WAYLAND_DISPLAY set), "
      "or without one as vdp-script (see vdp-script --help)\n");
#endif
  int code = 0;
  try {
    RunProgram();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
#ifdef __EMSCRIPTEN__
  // In the page main returned to the browser at the program's first wait, so what it returns
  // now is lost: the runtime is ended here with the code, which the page shows. From a timer's
  // turn, whose caller takes the runtime's end as the end it is, not as an error.
  emscripten_sleep(0);
  emscripten_force_exit(code);
#endif
  return code;
}
