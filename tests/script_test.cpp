// vdp-script: the script language, its clock of mouse polls, and the command line.
#include "backends/script/script.h"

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
#include "platform/platform.h"
#include "platform/utf8.h"

namespace {

struct ErrorRow {
  std::string script;
  int line;
  const char* message;  // a part of the message
};

std::filesystem::path TempFile(const std::string& name) { return TempPath(name); }

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A memory limit cannot be set under the address sanitizer, which reserves terabytes.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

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
      {"pick 1", 1, "missing argument: pick COL ROW"},
      {"pick 640 0", 1, "COL 640 is out of range"},
      {"pick 0 x", 1, "ROW must be a number"},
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
      // Control characters would drive the terminal the message is shown on.
      {"run \x1b]0;pwned\x07\x1b[2J", 1, "not '\\x1b]0;pwned\\x07\\x1b[2J'"},
      {"key \xc2\x9b"
       "2J",
       1, "unknown key name '\\xc2\\x9b2J'"},
      {"run 1\n" + std::string(script::kMaxLineBytes + 1, '#'), 2, "longer than 1048576 bytes"},
      // set: the refusals of the page's link.
      {"set K", 1, "missing argument: set NAME VALUE"},
      {"set K 5 6", 1, "too many arguments"},
      {"set K .5", 1, "K=.5 refused: it starts with \".\""},
      {"set K 5\nset X0 1e-3", 2, "X0=1e-3 refused: it has an exponent"},
      {"set Sx 0", 1, "a scale of 0 is set to 1"},
      {"run 1\nset k 5", 2, "unknown setting 'k' (the settings are K, X0, Y0, Sx, Sy, EpsilonX, EpsilonY)"},
      {"set K 1\x1b[2J", 1, "K=1\\x1b[2J refused"},
  };
  for (const ErrorRow& row : rows) {
    std::vector<script::Line> lines;
    script::ParseError error;
    const std::string shown = row.script.substr(0, 80);
    EXPECT_FALSE(script::Parse(row.script, lines, error)) << shown;
    EXPECT_EQ(error.line, row.line) << shown;
    EXPECT_NE(error.message.find(row.message), std::string::npos) << shown << " -> " << error.message;
  }
  std::vector<script::Line> lines;
  script::ParseError error;
  EXPECT_FALSE(script::Parse(std::string("ju\0mp", 5), lines, error));
  EXPECT_EQ(error.message, "unknown command 'ju\\0mp'");
  ASSERT_TRUE(script::Parse("\xEF\xBB\xBFrun 3\r\n", lines, error));  // a byte order mark first
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].polls, 3u);
}

TEST(ScriptParse, MessagesEscapeControlCharactersAndInvalidBytes) {
  const std::pair<std::string, std::string> rows[] = {
      {"plain Жук ~", "plain Жук ~"},
      {"\x1b[2J\x07", "\\x1b[2J\\x07"},
      {"tab\there\r", "tab\\x09here\\x0d"},
      {"del\x7f", "del\\x7f"},
      {std::string("nul\0", 4), "nul\\0"},
      {"a\\x1b", "a\\\\x1b"},  // a backslash is escaped, so no escape can be faked
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},           // a C1 control, well-formed UTF-8
      {"\xff\xd0", "\\xff\\xd0"},  // bytes that are no UTF-8
  };
  for (const auto& [text, shown] : rows) EXPECT_EQ(utf8::Printable(text), shown) << shown;
}

TEST(ScriptReader, GivesTheSameLinesWhateverTheReadsAreCutInto) {
  const std::string type(5000, 'a');
  const std::string text = "\xEF\xBB\xBFrun 3\r\n# note\n\ntype " + type + "\nmouse 1 2 3\nkey Esc";
  for (const std::size_t chunk : {1, 2, 7, 4096, 1 << 16}) {
    std::string_view rest = text;
    script::Reader reader(
        [&rest](char* buffer, std::size_t size) -> long {
          const std::size_t count = std::min(size, rest.size());
          std::copy_n(rest.data(), count, buffer);
          rest.remove_prefix(count);
          return static_cast<long>(count);
        },
        chunk);
    std::vector<script::Line> lines;
    for (script::Line line{}; reader.Next(line);) lines.push_back(line);
    EXPECT_EQ(reader.Fault(), nullptr) << chunk;
    ASSERT_EQ(lines.size(), 4u) << chunk;
    EXPECT_EQ(lines[0].polls, 3u);
    EXPECT_EQ(lines[1].codes, type);
    EXPECT_EQ(lines[1].number, 4u);
    EXPECT_EQ(lines[2].row, 3u);
    EXPECT_EQ(lines[3].codes, "\x1B");
    EXPECT_EQ(lines[3].number, 6u);
  }
}

TEST(ScriptReader, BoundsALineAndReportsAFailedReadAtItsLine) {
  std::vector<script::Line> lines;
  script::ParseError error;
  // A line of exactly the bound is taken; one byte more is refused, a newline or not.
  EXPECT_TRUE(script::Parse("type " + std::string(script::kMaxLineBytes - 5, 'x') + "\n", lines, error));
  EXPECT_FALSE(script::Parse("type " + std::string(script::kMaxLineBytes - 4, 'x'), lines, error));
  EXPECT_EQ(error.line, 1u);
  // A read that fails after two lines: both are given, then the fault at the third.
  int reads = 0;
  script::Reader reader([&reads](char* buffer, std::size_t) -> long {
    if (reads++ == 0) {
      std::copy_n("run 1\nrun 2\nru", 15, buffer);
      return 15;
    }
    errno = EIO;
    return -1;
  });
  script::Line line{};
  EXPECT_TRUE(reader.Next(line));
  EXPECT_TRUE(reader.Next(line));
  EXPECT_EQ(line.polls, 2u);
  EXPECT_FALSE(reader.Next(line));
  ASSERT_NE(reader.Fault(), nullptr);
  EXPECT_EQ(reader.Fault()->line, 3u);
  EXPECT_EQ(reader.Fault()->readError, EIO);
  EXPECT_FALSE(reader.Next(line));  // and it stays at the fault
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

// Consecutive set lines are one visit of the menu, as the page's link types it: Space opens it,
// each value is typed after its letter and Enter stores it; Esc closes the menu before the
// next command or at the end.
TEST(ScriptParse, SetLinesTypeTheirValuesInOneVisitOfTheMenu) {
  std::vector<script::Line> lines;
  script::ParseError error;
  ASSERT_TRUE(script::Parse("set K 5\n# comment\nset X0 -1.5\nrun 10\nset Sy 45", lines, error));
  std::vector<std::string> codes;
  for (const script::Line& line : lines) codes.push_back(line.kind == script::Line::Run ? "run" : line.codes);
  EXPECT_EQ(codes, (std::vector<std::string>{" K5\r", "X-1.5\r", "\x1b", "run", " Z45\r", "\x1b"}));
  EXPECT_EQ(lines[2].number, 3u) << "the Esc counts as part of the last set line";
}

// The set lines and the same keys typed give the same run, bit for bit.
TEST(ScriptParse, SetLinesRunAsTheirKeys) {
  const RunResult set = RunVdp("set K 5\nset EpsilonX 0.0001\nrun 2000\n");
  const RunResult typed = RunVdp("key Space\ntype K5\nkey Enter\ntype E0.0001\nkey Enter Esc\nrun 2000\n");
  ASSERT_EQ(set.trace.size(), typed.trace.size());
  ASSERT_GT(set.trace.size(), 2000u);
  for (std::size_t i = 0; i < set.trace.size(); ++i) {
    ASSERT_EQ(BitsOf(set.trace[i].x), BitsOf(typed.trace[i].x)) << i;
    ASSERT_EQ(BitsOf(set.trace[i].y), BitsOf(typed.trace[i].y)) << i;
  }
  EXPECT_EQ(set.log, typed.log);
  EXPECT_EQ(set.pixels, typed.pixels);
}

// A pick line is the hand's two clicks, each state for one poll: the same run as the four
// mouse lines, after a visit of the menu too (which is closed before it).
TEST(ScriptParse, APickIsTheTwoClicksThatPickThePixel) {
  for (const char* before : {"run 20\n", "set K 5\nrun 1\n", "set K 5\n"}) {
    const RunResult pick = RunVdp(std::string(before) + "pick 600 60\nrun 3000\n");
    const RunResult clicks =
        RunVdp(std::string(before) + "mouse 1 600 60\nmouse 0 600 60\nmouse 1 600 60\nmouse 0 600 60\nrun 3000\n");
    ASSERT_EQ(pick.trace.size(), clicks.trace.size()) << before;
    for (std::size_t i = 0; i < pick.trace.size(); ++i) {
      ASSERT_EQ(BitsOf(pick.trace[i].x), BitsOf(clicks.trace[i].x)) << before << i;
      ASSERT_EQ(BitsOf(pick.trace[i].y), BitsOf(clicks.trace[i].y)) << before << i;
    }
    EXPECT_EQ(pick.log, clicks.log) << before;
    const Real x0 = Real(280) / Real(120), y0 = Real(180) / Real(45);  // the default scales
    EXPECT_TRUE(std::any_of(
        pick.trace.begin(), pick.trace.end(),
        [&](const TracePoint& p) { return p.restart && BitsOf(p.x) == BitsOf(x0) && BitsOf(p.y) == BitsOf(y0); }))
        << before << ": no restart at the picked point";
  }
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

// A program that polls the mouse once, then reads keys until a 'z': what it counted.
struct KeyReads {
  std::size_t keys = 0;
  bool inOrder = true;
};
KeyReads keyReads;
void ReadUntilZ() {
  MouseButtons();
  MouseButtons();
  for (;;) {
    const std::uint8_t key = ReadKey();
    if (key == 'z') Halt(3);
    keyReads.inOrder = keyReads.inOrder && key == 'a';
    ++keyReads.keys;
  }
}

// The keys between two polls are read ahead only so far; beyond it they are read as the
// program takes them, every one of them and in order. A break among the keys read ahead still
// acts at the next read, the keys before it dropped.
TEST(ScriptClock, KeysBeyondTheReadAheadReachTheProgramWholeAndInOrder) {
  using script::Line;
  const std::string many(3u << 19, 'a');  // one and a half times the read-ahead
  const std::vector<Line> lines = {
      {Line::Run, 2, ""}, {Line::Type, 0, many}, {Line::Type, 0, many}, {Line::Type, 0, "z"}, {Line::Run, 5, ""}};
  keyReads = {};
  script::Outcome outcome = script::Run(lines, {}, ReadUntilZ);
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_EQ(keyReads.keys, 2 * many.size());
  EXPECT_TRUE(keyReads.inOrder);

  const std::vector<Line> broken = {
      {Line::Run, 2, ""}, {Line::Type, 0, "aaa"}, {Line::Break, 0, ""}, {Line::Run, 5, ""}};
  keyReads = {};
  outcome = script::Run(broken, {}, ReadUntilZ);
  EXPECT_EQ(outcome.exitCode, 255);
  EXPECT_EQ(keyReads.keys, 0u);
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

TEST(VdpScriptCommand, UsageErrorsExitWith2AndRunNothing) {
  const std::string exe = VDP_SCRIPT_EXE;
  const auto script = TempFile("bad.vdp");
  std::ofstream(script) << "run 5\n";
  const auto log = TempFile("never.txt");
  std::filesystem::remove(log);
  struct Row {
    std::string command, message;
  };
  const Row rows[] = {
      {"echo 'fly' | " + exe, "vdp-script: stdin:1: unknown command 'fly'"},
      {exe + " --log " + log.string() + " --free-memory -1 " + script.string(), "vdp-script: --free-memory"},
      {exe + " --free-memory 2147483648 " + script.string(), "vdp-script: --free-memory"},
      {exe + " --graphics-error 3 " + script.string(), "vdp-script: --graphics-error"},
      {exe + " --png", "vdp-script: --png needs a FILE"},
      {exe + " --colour red", "vdp-script: unknown option '--colour'"},
      {exe + " \"$(printf -- '--\\033]0;x')\"", "vdp-script: unknown option '--\\x1b]0;x'"},
      {exe + " a b", "vdp-script: only one SCRIPT"},
      {exe + " " + TempFile("missing.vdp").string(), "vdp-script: cannot read"},
      {exe + " \"$(printf 'no\\033[2Jsuch')\"", "vdp-script: cannot read no\\x1b[2Jsuch: No such file"},
      {"echo 'run 1' | " + exe + " --log " + TempFile("no-such-dir/log.txt").string(), "vdp-script: cannot write"},
  };
  for (const Row& row : rows) {
    const CommandResult result = RunCommand(row.command);
    EXPECT_EQ(result.status, 2) << row.command;
    EXPECT_EQ(result.err.rfind(row.message, 0), 0u) << row.command << "\n" << result.err;
    EXPECT_EQ(result.out, "") << row.command;
  }
  EXPECT_FALSE(std::filesystem::exists(log));
  std::filesystem::remove(script);
}

// The script is read as the run goes: a bad line ends the run where the end of the script
// would have, with what the streams wrote up to there, and the old picture left alone.
TEST(VdpScriptCommand, ABadLineEndsTheRunWhenTheRunReachesIt) {
  const std::string exe = VDP_SCRIPT_EXE;
  const auto dir = TempFile("bad-line");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  const std::string d = dir.string();
  std::ofstream(d + "/good.vdp") << "run 5\ntype a\n";
  std::ofstream(d + "/bad.vdp") << "run 5\ntype a\n# note\nmouse 1 700 0\nrun 5\n";
  std::ofstream(d + "/after-exit.vdp") << "run 2\nkey Esc\nrun 1\nfly\n";
  auto run = [&](const std::string& name) {
    for (const char* old : {"/t.txt", "/l.txt", "/p.png"}) std::ofstream(d + old) << "old";
    return RunCommand(exe + " --trace " + d + "/t.txt --log " + d + "/l.txt --png " + d + "/p.png " + d + "/" + name);
  };
  const CommandResult good = run("good.vdp");
  ASSERT_EQ(good.status, 0) << good.err;
  const std::string trace = Slurp(d + "/t.txt"), log = Slurp(d + "/l.txt");
  EXPECT_EQ(Slurp(d + "/p.png").substr(1, 3), "PNG");

  const CommandResult bad = run("bad.vdp");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "vdp-script: " + d + "/bad.vdp:4: COL 700 is out of range (0 to 639)\n");
  EXPECT_EQ(Slurp(d + "/t.txt"), trace);
  EXPECT_EQ(Slurp(d + "/l.txt") + "end-of-script\n", log);
  EXPECT_EQ(Slurp(d + "/p.png"), "old");

  // A bad line after the program ended is never reached.
  EXPECT_EQ(run("after-exit.vdp").status, 0);
  std::filesystem::remove_all(dir);
}

// A name of a descriptor the caller opened is written through it: at its offset, in its
// append mode, never emptied; a file that a standard stream writes cannot be named again.
TEST(VdpScriptCommand, DescriptorsAreWrittenWhereTheyStand) {
  const std::string exe = VDP_SCRIPT_EXE;
  const auto dir = TempFile("descriptors");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  const std::string f = (dir / "f").string();
  const std::string restart = "restart 0.00000000000000000000e+00 0.00000000000000000000e+00\n";
  struct Row {
    std::string before, options, redirect;
    int status;
    std::string file;  // f afterwards, "KEEP\n" before; a prefix of it when it ends in "*"
  };
  const Row rows[] = {
      {"", "--trace /dev/stdout", ">> " + f, 0, "KEEP\n" + restart + "*"},
      {"", "--trace -", ">> " + f, 0, "KEEP\n" + restart + "*"},
      {"", "--trace /proc/self/fd/1", ">> " + f, 0, "KEEP\n" + restart + "*"},
      {"", "--trace /dev/fd/3", "3>> " + f, 0, "KEEP\n" + restart + "*"},
      {"", "--trace /dev/stderr", "2>> " + f, 0, "KEEP\n" + restart + "*"},
      {"", "--png -", "> " + f, 0, "\x89PNG*"},
      // At the offset another writer of the same descriptor left.
      {"printf AB; ", "--trace -", "> " + f, 0, "AB" + restart + "*"},
      {"printf AB; ", "--trace /dev/fd/1", "> " + f, 0, "AB" + restart + "*"},
      // A file named anew that a standard stream writes, or two outputs on one stream.
      {"", "--trace " + f, "> " + f, 2, ""},  // the shell emptied it, the refusal left it so
      {"", "--trace " + f, ">> " + f, 2, "KEEP\n"},
      {"", "--log " + f, "2>> " + f, 2, "KEEP\nvdp-script: --log " + f + " and stderr are the same file\n"},
      {"", "--trace - --log /dev/stdout", ">> " + f, 2, "KEEP\n"},
      // Descriptors that are not open for writing.
      {"", "--trace /dev/fd/9", ">> " + f, 2, "KEEP\n"},
      {"", "--trace /dev/stdin", ">> " + f, 2, "KEEP\n"},
  };
  for (const Row& row : rows) {
    std::ofstream(f) << "KEEP\n";
    const std::string command =
        "((" + row.before + "echo 'run 3' | " + exe + " " + row.options + ") " + row.redirect + ")";
    const CommandResult result = RunCommand(command);
    EXPECT_EQ(result.status, row.status) << command << "\n" << result.err;
    const std::string text = Slurp(f);
    if (!row.file.empty() && row.file.back() == '*') {
      const std::string prefix = row.file.substr(0, row.file.size() - 1);
      EXPECT_EQ(text.substr(0, prefix.size()), prefix) << command;
    } else {
      EXPECT_EQ(text, row.file) << command;
    }
  }
  // The program's own text and the log share stdout in the order they were made.
  const CommandResult text = RunCommand("echo 'key 13' | " + exe + " --graphics-error -2 --log -");
  EXPECT_EQ(text.out,
            "Graphics ERROR!!! (-2)\nconsole Graphics ERROR!!! (-2)\nGraphics hardware not detected\n"
            "console Graphics hardware not detected\nexit 1\n");
  std::filesystem::remove_all(dir);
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

// A regular file is replaced only by a complete one: a failed write, running out of memory or a
// fatal signal leaves the old file as it was and no temporary beside it.
TEST(VdpScriptCommand, AFileIsReplacedWholeOrNotAtAll) {
  const std::string exe = VDP_SCRIPT_EXE;
  const auto dir = TempFile("replace");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  const std::string d = dir.string();
  // A script that types a megabyte of keys a line and never lets the program read them: it
  // runs in a few megabytes, a few more than a plain run, so that a tight limit runs it out.
  const std::string flood =
      "(while :; do printf 'type '; head -c 1000000 /dev/zero | tr '\\0' a; echo; done) 2>/dev/null | ";
  struct Row {
    std::string command;
    int status;  // 128 + the signal when the run is to end by one
    std::string message;
  };
  const std::string outputs = " --trace " + d + "/t.txt --png " + d + "/p.png --log " + d + "/new.txt";
  std::vector<Row> rows = {
      // The file size limit as a failed write, and as the signal it sends by default.
      {"(trap '' XFSZ; ulimit -f 8; echo 'run 300000' | " + exe + outputs + ")", 2, "File too large"},
      {"(ulimit -f 8; echo 'run 300000' | " + exe + outputs + ")", 128 + SIGXFSZ, ""},
  };
#ifndef VDP_EMULATED
  if (!kAddressSanitizer)
    rows.push_back({flood + "(ulimit -v 10000; " + exe + outputs + ")", 2, "vdp-script: out of memory"});
#endif
  for (const Row& row : rows) {
    std::ofstream(d + "/t.txt") << "old trace";
    std::ofstream(d + "/p.png") << "old picture";
    const CommandResult result = RunCommand(row.command);
    EXPECT_EQ(result.status, row.status) << row.command << "\n" << result.err;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << row.command << "\n" << result.err;
    EXPECT_EQ(Slurp(d + "/t.txt"), "old trace") << row.command;
    EXPECT_EQ(Slurp(d + "/p.png"), "old picture") << row.command;
    EXPECT_EQ(Names(d), (std::vector<std::string>{"p.png", "t.txt"})) << row.command;
  }
  // A replaced file keeps its permissions; a link to it stays a link.
  std::filesystem::permissions(d + "/t.txt", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_symlink("p.png", d + "/link.png");
  const CommandResult good = RunCommand("echo 'run 3' | " + exe + " --trace " + d + "/t.txt --png " + d + "/link.png");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(Slurp(d + "/t.txt").substr(0, 8), "restart ");
  EXPECT_EQ(std::filesystem::status(d + "/t.txt").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_TRUE(std::filesystem::is_symlink(d + "/link.png"));
  EXPECT_EQ(Slurp(d + "/p.png").substr(1, 3), "PNG");
  std::filesystem::remove_all(dir);
}

TEST(VdpScriptCommand, AFatalSignalDuringTheRunLeavesTheOldFiles) {
#ifdef VDP_EMULATED
  GTEST_SKIP() << "the program is started by its path, which the host cannot run";
#endif
  const auto dir = TempFile("signal");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  const std::string d = dir.string();
  std::ofstream(d + "/s.vdp") << "run 1000000000000\n";
  const std::string exe = VDP_SCRIPT_EXE, trace = d + "/t.txt", png = d + "/p.png", script = d + "/s.vdp";
  // Every signal that ends the process by default and may be caught.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                           SIGXCPU, SIGPIPE, SIGIO, SIGPWR, SIGSYS, SIGTRAP}) {
    std::ofstream(trace) << "old trace";
    std::ofstream(png) << "old picture";
    char* const argv[] = {const_cast<char*>(exe.c_str()),
                          const_cast<char*>("--trace"),
                          const_cast<char*>(trace.c_str()),
                          const_cast<char*>("--png"),
                          const_cast<char*>(png.c_str()),
                          const_cast<char*>(script.c_str()),
                          nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    // The trace goes to its temporary as the run goes.
    std::uintmax_t written = 0;
    for (int tries = 0; tries < 600 && written == 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::error_code error;
        if (entry.path().filename().string().rfind(".t.txt.", 0) == 0) written = entry.file_size(error);
      }
    }
    EXPECT_GT(written, 0u) << "nothing of the trace was written during the run";
    kill(pid, signal);
    // A signal the program failed to act on would leave it writing an endless trace: it gets
    // ten seconds, then SIGKILL.
    int status = 0;
    pid_t ended = 0;
    for (int tries = 0; tries < 1000 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
    EXPECT_EQ(Slurp(trace), "old trace") << signal;
    EXPECT_EQ(Slurp(png), "old picture") << signal;
    EXPECT_EQ(Names(d), (std::vector<std::string>{"p.png", "s.vdp", "t.txt"})) << signal;
  }
  std::filesystem::remove_all(dir);
}
