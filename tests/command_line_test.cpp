// The programs' own options: help and version without starting anything, usage errors with 2.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

// Without a display: printing help or the version must not open the window.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY ";

// One command line and what it must give. An empty out or err demands that the stream stay empty;
// any other text need only begin it, so a row can leave out the rest of a long message.
struct Row {
  std::string command;
  int status;
  std::string out;  // a prefix of stdout
  std::string err;  // a prefix of stderr
};

void Check(const Row& row) {
  // The command becomes shell text, so quotes, $(...) and redirections inside a row take effect,
  // and the program's path must hold no blanks or quotes. Input from /dev/null gives a program
  // that reads it end of file at once instead of a wait.
  const CommandResult result = RunCommand(kNoDisplay + row.command + " </dev/null");
  EXPECT_EQ(result.status, row.status) << row.command;
  // rfind from position 0 can match only at the start, which makes it a prefix test. An empty
  // prefix matches any output, hence the exact comparisons below.
  EXPECT_EQ(result.out.rfind(row.out, 0), 0u) << row.command << "\n" << result.out;
  EXPECT_EQ(result.err.rfind(row.err, 0), 0u) << row.command << "\n" << result.err;
  if (row.out.empty()) {
    EXPECT_EQ(result.out, "") << row.command;
  }
  if (row.err.empty()) {
    EXPECT_EQ(result.err, "") << row.command;
  }
}

TEST(CommandLine, VdpScriptHelpAndVersion) {
  const std::string exe = VDP_SCRIPT_EXE;
  // In the escaped-value row the shell's printf turns \033 and \377 into the raw bytes 0x1B and
  // 0xFF; the message must show them as the plain text \x1b and \xff.
  const Row rows[] = {
      {exe + " --help", 0, "Usage: vdp-script [OPTION]... [SCRIPT]\n", ""},
      {exe + " -h", 0, "Usage: vdp-script", ""},
      {exe + " --version", 0, "vdp-script (vdp) " VDP_VERSION "\n", ""},
      {exe + " --versions", 2, "", "vdp-script: unknown option '--versions'"},
      {exe + " --help=x", 2, "", "vdp-script: unknown option '--help=x'"},
      // Help and version that cannot be written are a failure, as any other output.
      {"sh -c '" + exe + " --help >/dev/full'", 2, "", "vdp-script: cannot write stdout: No space left on device\n"},
      {"sh -c '" + exe + " --version >/dev/full'", 2, "", "vdp-script: cannot write stdout: No space left on device\n"},
      // --name=value as well as --name value; the value of a list shown escaped.
      {exe + " --trace=- --free-memory=100000", 0, "restart ", ""},
      {exe + " --trace= ", 2, "", "vdp-script: cannot write : Is a directory"},
      {exe + " --views=cycle,time --views-png=/dev/null", 0, "", ""},
      {exe + " --views=bogus", 2, "", "vdp-script: unknown view 'bogus'"},
      {exe + " --views \"$(printf 'cy\\033cle\\377')\"", 2, "", "vdp-script: unknown view 'cy\\x1bcle\\xff'"},
      {exe + " --graphics-error=-2", 0, "Graphics ERROR!!! (-2)\n", ""},
  };
  for (const Row& row : rows) Check(row);
  // The help lists every option the command accepts.
  const std::string help = RunCommand(exe + " --help").out;
  // The blank after the name keeps a longer option with the same beginning from counting as a
  // match.
  for (const char* option : {"--png", "--trace", "--log", "--free-memory", "--graphics-error", "--version"})
    EXPECT_NE(help.find(std::string(option) + ' '), std::string::npos) << option;
}

#ifdef VDP_EXE
TEST(CommandLine, VdpHelpVersionAndUsageErrors) {
  const std::string exe = VDP_EXE;
  // Order matters: --help before --bogus still succeeds, while a valid --speed=200 does not hide
  // the bad option after it. In the last row \055 is a dash, written in octal so that printf does
  // not take its own format for an option.
  const Row rows[] = {
      {exe + " --help", 0, "Usage: vdp [OPTION]...\n", ""},
      {exe + " -h", 0, "Usage: vdp", ""},
      {exe + " --version", 0, "vdp " VDP_VERSION "\n", ""},
      {"sh -c '" + exe + " --help >/dev/full'", 2, "", "vdp: cannot write stdout: No space left on device\n"},
      {"sh -c '" + exe + " --version >/dev/full'", 2, "", "vdp: cannot write stdout: No space left on device\n"},
      {exe + " --help --bogus", 0, "Usage: vdp", ""},
      {exe + " --bogus", 2, "", "vdp: unknown option '--bogus'\nTry 'vdp --help'"},
      {exe + " -", 2, "", "vdp: unknown option '-'"},
      {exe + " plot.txt", 2, "", "vdp: unexpected argument 'plot.txt'"},
      {exe + " --speed=200 --bogus", 2, "", "vdp: unknown option '--bogus'"},
      {exe + " --speed=0", 2, "", "vdp: --speed takes a number of steps per second from 1 to 1e9, not '0'"},
      {exe + " --speed=", 2, "", "vdp: --speed takes a number of steps per second from 1 to 1e9, not ''"},
      {exe + " --views=all --speedy", 2, "", "vdp: unknown option '--speedy'"},
      {exe + " --views=none", 2, "", "vdp: --views takes a comma-separated list"},
      {exe + " \"$(printf '\\055\\055\\033]0;x\\007')\"", 2, "", "vdp: unknown option '--\\x1b]0;x\\x07'"},
  };
  for (const Row& row : rows) Check(row);
}

TEST(CommandLine, VdpSpeedTakesADecimalNumberOnly) {
  const std::string exe = VDP_EXE;
  // Stops before the range and the quoted value, so one prefix serves all the refused rows.
  const std::string refused = "vdp: --speed takes a number of steps per second";
  // The inner quotes carry the blanks through the shell to the program. 1e10 is well formed but
  // above the 1e9 limit; 2.5e3 is accepted, and the --help after it ends the run with status 0.
  const Row rows[] = {
      {exe + " --speed ' 5'", 2, "", refused},
      {exe + " --speed '5 '", 2, "", refused},
      {exe + " --speed 0x10", 2, "", refused},
      {exe + " --speed +5", 2, "", refused},
      {exe + " --speed inf", 2, "", refused},
      {exe + " --speed 1e", 2, "", refused},
      {exe + " --speed .", 2, "", refused},
      {exe + " --speed 1e10", 2, "", refused},
      {exe + " --speed 2.5e3 --help", 0, "Usage: vdp", ""},
  };
  for (const Row& row : rows) Check(row);
}
#endif

}  // namespace
