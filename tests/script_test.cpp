// vdp-script: the script language, its clock of mouse polls, and the command line.
#include "platform/script/script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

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
  };
  for (const ErrorRow& row : rows) {
    std::vector<script::Line> lines;
    script::ParseError error;
    EXPECT_FALSE(script::Parse(row.script, lines, error)) << row.script;
    EXPECT_EQ(error.line, row.line) << row.script;
    EXPECT_NE(error.message.find(row.message), std::string::npos) << row.script << " -> " << error.message;
  }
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
