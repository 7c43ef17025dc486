// vdp-script: the script language, its clock of mouse polls, and the command line.
#include "platform/script/script.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "harness.h"

namespace {

struct ErrorRow {
  const char* script;
  int line;
  const char* message;  // a part of the message
};

std::filesystem::path TempFile(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("vdp-test-" + name);
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(ScriptParse, EveryBadLineGetsItsNumberAndAClearMessage) {
  const ErrorRow rows[] = {
      {"jump 3", 1, "unknown command 'jump'"},
      {"# fine\n\nRun 3", 3, "unknown command 'Run'"},
      {"run", 1, "missing argument"},
      {"run 3 4", 1, "too many arguments"},
      {"run x", 1, "must be a number"},
      {"run -1", 1, "out of range"},
      {"run 99999999999999999999999", 1, "out of range"},
      {"mouse 1 2", 1, "missing argument"},
      {"mouse 8 0 0", 1, "out of range"},
      {"mouse 0 640 0", 1, "out of range"},
      {"mouse 0 0 480", 1, "out of range"},
      {"key", 1, "missing argument"},
      {"key 256", 1, "out of range"},
      {"key esc", 1, "unknown key name 'esc'"},
      {"key F13", 1, "unknown key name 'F13'"},
      {"type", 1, "type needs a text"},
      {"type €", 1, "'€' is not in code page 866"},
      {"type \xff", 1, "not valid UTF-8"},
      {"type a\xed\xa0\x80", 1, "not valid UTF-8"},  // a surrogate
      {"type \xe0\x80\x80", 1, "not valid UTF-8"},   // an overlong form
      {"type \xd0", 1, "not valid UTF-8"},           // cut short
      {"break now", 1, "too many arguments"},
      {"run 1\n\xEF\xBB\xBFrun 1", 2, "unknown command '\xEF\xBB\xBFrun'"},  // a mark is skipped only first
      // A long word is cut to 40 bytes, before a whole character; a NUL shows as \0.
      {"jump_to_the_point_that_lies_far_beyond_every_limit", 1,
       "unknown command 'jump_to_the_point_that_lies_far_beyond_e...'"},
      {"key Esc aЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", 1, "unknown key name 'aЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ...'"},
      {"run 12345678901234567890123456789012345678901234567890", 1,
       "N 1234567890123456789012345678901234567890... is out of range"},
  };
  for (const ErrorRow& row : rows) {
    std::vector<script::Line> lines;
    script::ParseError error;
    EXPECT_FALSE(script::Parse(row.script, lines, error)) << row.script;
    EXPECT_EQ(error.line, row.line) << row.script;
    EXPECT_NE(error.message.find(row.message), std::string::npos) << row.script << " -> " << error.message;
  }
  std::vector<script::Line> lines;
  script::ParseError error;
  EXPECT_FALSE(script::Parse(std::string("ju\0mp", 5), lines, error));
  EXPECT_EQ(error.message, "unknown command 'ju\\0mp'");
  ASSERT_TRUE(script::Parse("\xEF\xBB\xBFrun 3\r\n", lines, error));  // a byte order mark first
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].polls, 3u);
}

TEST(ScriptParse, KeysAndTextsBecomeTheCodesAKeyboardDelivers) {
  std::vector<script::Line> lines;
  script::ParseError error;
  ASSERT_TRUE(script::Parse("key Esc 0 255 F9 F11 Del Enter\r\n  type  Лк~\ntype \n   # note\n\t\n", lines, error));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].codes, std::string("\x1B\x00\xFF\x00\x43\x00\x85\x00\x53\r", 10));
  EXPECT_EQ(lines[1].codes, " \x8B\xAA~");  // exactly the rest after one blank, blanks kept
  EXPECT_EQ(lines[2].codes, "");
}

TEST(ScriptClock, ARunOfNPollsPlotsNPlusOnePoints) {
  EXPECT_EQ(RunVdp("run 3").Steps().size(), 4u);
  EXPECT_EQ(RunVdp("run 0\nrun 0").Steps().size(), 1u);
  EXPECT_EQ(RunVdp("").Steps().size(), 1u);
  // A mouse line takes one poll; its state is the one that poll returns.
  EXPECT_EQ(RunVdp("mouse 0 5 5\nrun 2").Steps().size(), 4u);
}

TEST(ScriptClock, KeysQueuedAtAPollAreReadInThatPass) {
  const RunResult run = RunVdp("run 1000\ntype K\nkey Esc\nrun 10\n");
  std::vector<std::size_t> restarts;
  for (std::size_t i = 0; i < run.trace.size(); ++i) {
    if (run.trace[i].restart) restarts.push_back(i);
  }
  ASSERT_EQ(restarts.size(), 2u);
  EXPECT_EQ(restarts[1] - restarts[0] - 1, 1000u);     // pass 1000 read the K
  EXPECT_EQ(run.trace.size() - restarts[1] - 1, 11u);  // the 11th poll after it ends the run
  EXPECT_TRUE(run.scriptEnded);
}

TEST(ScriptClock, ABlockingReadEndsTheCurrentLineAndRunsOnToTheNextKey) {
  // The failed graphics start waits for a key: the rest of the run is dropped, the mouse
  // line is done at once, and the typed key ends the wait.
  const RunResult run = RunVdp("run 1000000\nmouse 1 3 4\ntype x\nrun 5\n", {.graphicsError = -2});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(run.scriptEnded);
  // With no key to come, the wait ends the run.
  const RunResult ended = RunVdp("run 1000000\nmouse 1 3 4\nrun 7\n", {.graphicsError = -2});
  EXPECT_TRUE(ended.scriptEnded);
}

TEST(VdpScriptCommand, WritesTheLogTraceAndPicture) {
  const auto log = TempFile("log.txt"), trace = TempFile("trace.txt"), png = TempFile("out.png");
  const CommandResult result =
      RunCommand("printf 'run 2\\nkey Esc\\nrun 1\\n' | " + std::string(VDP_SCRIPT_EXE) + " --log " + log.string() +
                 " --trace " + trace.string() + " --png " + png.string());
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string logText = Slurp(log);
  EXPECT_EQ(logText.substr(0, 12), "graphics-on\n");
  EXPECT_NE(logText.find("graphics-off\ntone 160\ndelay 100\nnotone\nexit 0\n"), std::string::npos) << logText;
  const std::string traceText = Slurp(trace);
  EXPECT_EQ(traceText.substr(0, traceText.find('\n')), "restart 0.00000000000000000000e+00 0.00000000000000000000e+00");
  EXPECT_NE(traceText.find("\n5.00000000000000000015e-27 -5.00000000000083333343e-27 9.99999999999999999990e-14\n"),
            std::string::npos)
      << traceText;
  EXPECT_EQ(Slurp(png).substr(1, 3), "PNG");
  for (const auto& path : {log, trace, png}) std::filesystem::remove(path);
}

TEST(VdpScriptCommand, ExitStatusIsTheProgramsOwnOr0WhenTheScriptRunsOut) {
  const std::string exe = VDP_SCRIPT_EXE;
  EXPECT_EQ(RunCommand("echo 'run 1' | " + exe).status, 0);
  EXPECT_EQ(RunCommand("printf 'break\\nrun 1\\n' | " + exe).status, 255);
  EXPECT_EQ(RunCommand("echo 'key 13' | " + exe + " --graphics-error -3").status, 1);
  EXPECT_EQ(RunCommand("echo 'run 1' | " + exe + " --free-memory 100").status, 1);
}

TEST(VdpScriptCommand, UsageAndScriptErrorsExitWith2AndRunNothing) {
  const std::string exe = VDP_SCRIPT_EXE;
  const auto script = TempFile("bad.vdp");
  std::ofstream(script) << "run 5\n# comment\nmouse 1 700 0\n";
  const auto log = TempFile("never.txt");
  std::filesystem::remove(log);
  struct Row {
    std::string command, message;
  };
  const Row rows[] = {
      {exe + " --log " + log.string() + " " + script.string(),
       "vdp-script: " + script.string() + ":3: COL 700 is out of range"},
      {"echo 'fly' | " + exe, "vdp-script: stdin:1: unknown command 'fly'"},
      {exe + " --free-memory -1 " + script.string(), "vdp-script: --free-memory"},
      {exe + " --free-memory 2147483648 " + script.string(), "vdp-script: --free-memory"},
      {exe + " --graphics-error 3 " + script.string(), "vdp-script: --graphics-error"},
      {exe + " --png", "vdp-script: --png needs a FILE"},
      {exe + " --colour red", "vdp-script: unknown option '--colour'"},
      {exe + " a b", "vdp-script: only one SCRIPT"},
      {exe + " " + TempFile("missing.vdp").string(), "vdp-script: cannot read"},
      {"echo 'run 1' | " + exe + " --log " + TempFile("no-such-dir/log.txt").string(), "vdp-script: cannot write"},
  };
  for (const Row& row : rows) {
    const CommandResult result = RunCommand(row.command);
    EXPECT_EQ(result.status, 2) << row.command;
    EXPECT_EQ(result.err.rfind(row.message, 0), 0u) << row.command << "\n" << result.err;
    EXPECT_EQ(result.out, "") << row.command;
  }
  EXPECT_FALSE(std::filesystem::exists(log));  // a bad script touches no output
  std::filesystem::remove(script);
  std::filesystem::remove(log);
}

TEST(VdpScriptCommand, NoPictureWhenGraphicsNeverStarted) {
  const auto png = TempFile("never.png");
  std::filesystem::remove(png);
  const CommandResult result =
      RunCommand("echo 'key 13' | " + std::string(VDP_SCRIPT_EXE) + " --graphics-error -2 --png " + png.string());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Graphics ERROR!!! (-2)\nGraphics hardware not detected\n");
  EXPECT_FALSE(std::filesystem::exists(png));
}

TEST(VdpScriptCommand, EveryFileFailureExitsWith2WithOneLineNamingTheFileAndTheReason) {
  const std::string exe = VDP_SCRIPT_EXE;
  const auto dir = TempFile("files");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  const std::string d = dir.string();
  std::ofstream(d + "/s.vdp") << "run 5\n";
  std::ofstream(d + "/keep.txt") << "keep";
  std::filesystem::create_symlink(d + "/keep.txt", d + "/link.txt");
  struct Row {
    std::string command, message;
  };
  const Row rows[] = {
      // Inputs that cannot be read.
      {exe + " " + d, "vdp-script: cannot read " + d + ": Is a directory"},
      {exe + " /proc/self/mem", "vdp-script: cannot read /proc/self/mem: Input/output error"},
      {exe + " < " + d, "vdp-script: cannot read stdin: Is a directory"},
      {exe + " <&-", "vdp-script: cannot read stdin: Bad file descriptor"},
      // Outputs that fail part-way: every write is checked.
      {exe + " --trace /dev/full " + d + "/s.vdp", "vdp-script: cannot write /dev/full: No space left on device"},
      {exe + " --log /dev/full " + d + "/s.vdp", "vdp-script: cannot write /dev/full: No space left on device"},
      {exe + " --png /dev/full " + d + "/s.vdp", "vdp-script: cannot write /dev/full: No space left on device"},
      {"(echo 'key 13' | " + exe + " --graphics-error -2 > /dev/full)",
       "vdp-script: cannot write stdout: No space left on device"},
      // Two outputs in one file, by name or through a link, or an output over the script.
      {exe + " --png " + d + "/keep.txt --trace " + d + "/keep.txt " + d + "/s.vdp", "are the same file"},
      {exe + " --trace " + d + "/keep.txt --log " + d + "/link.txt " + d + "/s.vdp", "are the same file"},
      {exe + " --log " + d + "/new.txt --trace " + d + "/new.txt " + d + "/s.vdp", "are the same file"},
      {exe + " --trace " + d + "/s.vdp " + d + "/s.vdp", "is the SCRIPT itself"},
  };
  for (const Row& row : rows) {
    const CommandResult result = RunCommand(row.command);
    EXPECT_EQ(result.status, 2) << row.command;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << row.command << "\n" << result.err;
    EXPECT_EQ(result.err.rfind("vdp-script: ", 0), 0u) << row.command << "\n" << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << row.command << "\n" << result.err;
  }
  // A refusal comes before anything is written or created.
  EXPECT_EQ(Slurp(d + "/keep.txt"), "keep");
  EXPECT_EQ(Slurp(d + "/s.vdp"), "run 5\n");
  EXPECT_FALSE(std::filesystem::exists(d + "/new.txt"));
  std::filesystem::remove_all(dir);
}

TEST(VdpScriptCommand, TheLogIsWrittenAsTheEventsHappen) {
  // Typing in the entry field draws a lot; the run after it never ends by itself, and the log
  // must be on the disk long before it is stopped.
  const auto log = TempFile("live-log.txt");
  std::filesystem::remove(log);
  std::string script = "run 10\ntype s\ntype s\n";
  for (int i = 0; i < 200; ++i) script += "type 1\nkey Backspace\n";
  script += "run 1000000000000\n";
  const auto scriptPath = TempFile("live-log.vdp");
  std::ofstream(scriptPath) << script;
  const std::string exe = VDP_SCRIPT_EXE, logPath = log.string(), scriptName = scriptPath.string();
  char* const argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("--log"), const_cast<char*>(logPath.c_str()),
                        const_cast<char*>(scriptName.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  std::uintmax_t size = 0;
  for (int tries = 0; tries < 600 && size == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::error_code error;
    size = std::filesystem::file_size(log, error);
  }
  EXPECT_GT(size, 0u) << "nothing of the log was written during the run";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::filesystem::remove(log);
  std::filesystem::remove(scriptPath);
}
