// vdp-script: runs the real program headless on a script of keyboard and mouse input.
//
//   vdp-script [OPTION]... [SCRIPT]      (the options: kOptions below)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "app/options.h"
#include "app/program.h"
#include "app/trace.h"
#include "backends/script/script.h"
#include "host/recording.h"
#include "instruments/cycles_csv.h"
#include "instruments/true_orbit_csv.h"
#include "model/observer.h"
#include "platform/platform.h"
#include "platform/png.h"
#include "platform/utf8.h"
#include "tools/outputs.h"
#include "views/sweep.h"

namespace {

// The usage line that follows every usage error, and the rest of the help, one line per
// option; the manual page is made from the help.
constexpr const char* kUsage = "Usage: vdp-script [OPTION]... [SCRIPT]";
// The ranges and the default written in this text repeat what the option table in Main checks and
// does, 0..2147483647 for --free-memory and -32768..-1 for --graphics-error among them, so a
// change to one has to be made in the other.
constexpr const char* kOptions =
    "Run vdp headless: the screen in memory, the keyboard and mouse from SCRIPT\n"
    "(standard input when SCRIPT is - or absent).\n"
    "\n"
    "Options:\n"
    "      --png FILE             write the screen as it last stood as a PNG\n"
    "      --trace FILE           write each accepted step (X Y Step), a restart line first\n"
    "      --log FILE             write each visible event (texts, beep, exit code)\n"
    "      --cycles FILE          write a CSV line at each cycle of the orbit, the true cycle beside it\n"
    "      --true-orbit FILE      write a CSV line at each step, the true solution at its t beside it\n"
    "      --views LIST           show the views of LIST (cycle,nullclines,field,time,orbit,numbers,lienard,sweep\n"
    "                             or all) in --views-png\n"
    "      --views-png FILE       write the picture a window shows (screen, views, strip) as a PNG\n"
    "      --sweep FILE           write the true cycle's K,period,amplitude for each K of --sweep-k as CSV\n"
    "      --sweep-k LIST         the K of --sweep: K1,K2,... or FROM:TO:N, N values log-spaced (default 0.01:100:41)\n"
    "      --free-memory BYTES    the free memory the program sees (0..2147483647)\n"
    "      --graphics-error CODE  starting graphics fails with CODE (-32768..-1)\n"
    "  -h, --help                 print this help and exit\n"
    "      --version              print the version and exit\n"
    "\n"
    "Every option takes its value as --name VALUE or --name=VALUE. A FILE of - is standard\n"
    "output. A FILE is written as the shell's > writes it: a private regular file is replaced\n"
    "only when complete, any other file is written in place.\n";

// The trace callbacks get only numbers, with no pointer to an output, so they find theirs here.
// Main sets it before it attaches kTraceToFile; the callbacks use it unchecked.
outputs::File* traceFile = nullptr;

// Twenty places after the point make 21 significant digits: 0.5 is written as
// 5.00000000000000000000e-01. The leading word tells a restart from a step, which is three bare
// numbers.
void TraceRestart(Real x0, Real y0) {
  traceFile->Print("restart %.20Le %.20Le\n", HostLongDouble(x0), HostLongDouble(y0));
}
void TraceStep(Real x, Real y, Real step) {
  traceFile->Print("%.20Le %.20Le %.20Le\n", HostLongDouble(x), HostLongDouble(y), HostLongDouble(step));
}
const TraceSink kTraceToFile{TraceRestart, TraceStep};

using outputs::Fail;

// Takes a whole decimal number within low..high. from_chars skips no blanks and takes no plus
// sign, and comparing last with end refuses trailing text, so "12", " 12" and "12x" give true,
// false and false. A number outside the bounds is still stored in out, so out counts only when the
// result is true.
bool Integer(const char* text, long long low, long long high, long long& out) {
  const char* end = text + std::strlen(text);
  const auto [last, error] = std::from_chars(text, end, out);
  return *text && error == std::errc() && last == end && out >= low && out <= high;
}

// Goes through fixed stages: options, script, opening the outputs, attaching the writers, the run,
// detaching, the pictures and the sweep, closing the outputs. Returns the exit status; an
// exception leaves for main to report.
int Main(int argc, char** argv) {
  // A standard stream closed by the caller: noted, and its number kept from the files opened
  // below, so that no output lands where the text screen or messages go.
  const bool stdinOpen = fcntl(STDIN_FILENO, F_GETFD) != -1;
  // Declared ahead of the writers and the recording below, so it is destroyed after them: no
  // writer outlives the stream it was given, and an early return or an exception drops whatever is
  // still open.
  outputs::Set files;
  // open returns the lowest free descriptor, so going upward puts /dev/null exactly on the closed
  // number: with 0 and 2 closed, the first pass fills 0 and the third fills 2. Whether standard
  // input was open has to be asked before this loop, which fills that number too.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    files.NoteClosed(fd);
  }
  // Each stays null unless its option is given; the rest of Main tests these pointers to decide
  // which writers to set up and which results to make.
  outputs::File *png = nullptr, *traceOut = nullptr, *logOut = nullptr, *cyclesOut = nullptr, *viewsPng = nullptr,
                *trueOrbitOut = nullptr, *sweepOut = nullptr;
  std::optional<std::vector<double>> sweepKs;
  script::Options options;
  views::Set shownViews = 0;
  const char* scriptPath = nullptr;
  // An output option names its FILE; given again, it names it anew.
  auto output = [&files](const char* name, outputs::Mode mode, outputs::File*& file) {
    // name and mode are copied because they are parameters that are gone once output returns; file
    // refers to the pointer in Main, which outlives the table. In every handler here a returned
    // status ends the program, and nullopt lets the parsing go on.
    return [&files, name, mode, &file](const char* path) -> std::optional<int> {
      if (!path) return Fail(std::string(name) + " needs a FILE\n" + kUsage);
      file = &files.Add(name, path, mode);
      return std::nullopt;
    };
  };
  const options::Option table[] = {
      {"--png", "", true, output("--png", outputs::Mode::Picture, png)},
      {"--trace", "", true, output("--trace", outputs::Mode::Stream, traceOut)},
      {"--log", "", true, output("--log", outputs::Mode::Stream, logOut)},
      {"--cycles", "", true, output("--cycles", outputs::Mode::Stream, cyclesOut)},
      {"--true-orbit", "", true, output("--true-orbit", outputs::Mode::Stream, trueOrbitOut)},
      {"--views-png", "", true, output("--views-png", outputs::Mode::Picture, viewsPng)},
      {"--sweep", "", true, output("--sweep", outputs::Mode::Stream, sweepOut)},
      {"--sweep-k", "", true,
       [&sweepKs](const char* list) -> std::optional<int> {
         std::string message;
         if (!list) return Fail("--sweep-k needs a LIST\n" + std::string(kUsage));
         // emplace starts from an empty list, so a repeated --sweep-k does not add to the earlier
         // one. It also leaves sweepKs set, which is how the check after parsing knows the option
         // was given.
         if (!views::ParseSweepList(list, sweepKs.emplace(), message))
           return Fail("--sweep-k: " + message + "\n" + kUsage);
         return std::nullopt;
       }},
      {"--views", "", true,
       [&shownViews](const char* list) -> std::optional<int> {
         std::string message;
         if (!list) return Fail("--views needs a LIST\n" + std::string(kUsage));
         if (!views::ParseList(list, shownViews, message)) return Fail(message + "\n" + kUsage);
         return std::nullopt;
       }},
      {"--free-memory", "", true,
       [&options](const char* text) -> std::optional<int> {
         long long bytes = 0;
         // The upper bound is the largest std::int32_t, so the cast below loses nothing;
         // 2147483648 is parsed but refused by the range.
         if (!text || !Integer(text, 0, 2147483647, bytes))
           return Fail("--free-memory takes BYTES from 0 to 2147483647");
         options.freeMemory = static_cast<std::int32_t>(bytes);
         return std::nullopt;
       }},
      {"--graphics-error", "", true,
       [&options](const char* text) -> std::optional<int> {
         long long code = 0;
         if (!text || !Integer(text, -32768, -1, code))
           return Fail("--graphics-error takes a negative CODE from -32768 to -1");
         options.graphicsError = static_cast<int>(code);
         return std::nullopt;
       }},
      {"--help", "-h", false,
       [](const char*) -> std::optional<int> {
         return options::PrintAndExit("vdp-script", std::string(kUsage) + "\n" + kOptions);
       }},
      {"--version", "", false,
       [](const char*) -> std::optional<int> {
         return options::PrintAndExit("vdp-script", "vdp-script (vdp) " VDP_VERSION "\n");
       }},
  };
  // Until this returns, outputs are only registered, not opened, so --help, --version or a usage
  // error leaves every FILE untouched.
  const auto status = options::Parse(
      argc, argv, table,
      [&scriptPath](const char* arg) -> std::optional<int> {
        // A "-" counts as a SCRIPT too, so "- file" is refused like two file names.
        if (scriptPath) return Fail("only one SCRIPT may be given\n" + std::string(kUsage));
        scriptPath = arg;
        return std::nullopt;
      },
      [](const char* arg) -> std::optional<int> {
        return Fail("unknown option '" + utf8::Printable(arg) + "'\n" + kUsage);
      });
  if (status) return *status;

  // Checked only after all options are read, so --sweep-k may come before --sweep.
  if (sweepKs && !sweepOut) return Fail("--sweep-k needs --sweep FILE\n" + std::string(kUsage));

  const bool fromStdin = !scriptPath || std::strcmp(scriptPath, "-") == 0;
  const std::string scriptName = fromStdin ? "stdin" : utf8::Printable(scriptPath);
  // If the caller closed standard input, descriptor 0 is now /dev/null and would read as an empty
  // script. The -1 turns that into an error instead, reported as EBADF since no open has set
  // errno.
  const int scriptFd = fromStdin ? (stdinOpen ? STDIN_FILENO : -1) : open(scriptPath, O_RDONLY | O_CLOEXEC);
  if (scriptFd < 0) return Fail("cannot read " + scriptName + ": " + std::strerror(fromStdin ? EBADF : errno));
  // Identifies the script so that Open can refuse an output naming the same file, which would
  // overwrite the input while it is being read. Set only for a regular file; a pipe or terminal
  // leaves it empty.
  std::optional<struct stat> scriptId;
  if (struct stat id{}; fstat(scriptFd, &id) == 0 && S_ISREG(id.st_mode)) scriptId = id;

  // Every output must be writable before anything runs. The script is read as the run goes.
  std::string message;
  if (!files.Open(scriptId, message)) return Fail(message);

  if (traceOut) {
    // The order matters: the file is open by now, the pointer is set before the sink is attached,
    // and the buffer is asked for before the first line is written.
    traceFile = traceOut;
    traceOut->Buffer(1 << 20);
    AttachTrace(&kTraceToFile);
  }
  std::optional<instruments::CyclesCsv> cycles;
  // The CSV writers write to the stream directly, past Print and Write, so the File does not see
  // their failures; their Flush is checked after the run.
  if (cyclesOut) AttachObserver(cycles.emplace(cyclesOut->Stream()).observer());
  std::optional<instruments::TrueOrbitCsv> trueOrbit;
  if (trueOrbitOut) {
    trueOrbitOut->Buffer(1 << 20);
    AttachObserver(&trueOrbit.emplace(trueOrbitOut->Stream()));
  }
  // Stays an empty function without --log, and is handed to the run as such.
  std::function<void(const std::string&)> log;
  if (logOut) {
    logOut->Buffer(1 << 16);
    log = [logOut](const std::string& line) {
      logOut->Write(line);
      logOut->Write("\n");
    };
  }
  // Takes the writers off the program, and is needed on both ways out of the run. Only an observer
  // that was made is detached.
  auto detach = [&cycles, &trueOrbit] {
    AttachTrace(nullptr);
    if (cycles) DetachObserver(cycles->observer());
    if (trueOrbit) DetachObserver(&*trueOrbit);
  };
  std::optional<views::Recording> recording;
  if (viewsPng) recording.emplace(shownViews);
  script::Reader reader = script::Reader::FromFd(scriptFd);
  script::Outcome outcome{};
  try {
    outcome = script::Run(reader, options, RunProgram, log);
  } catch (...) {
    // Nothing may write to the outputs while they are dropped on the way out.
    detach();
    throw;
  }
  // Detached before the flushes, so that no step or cycle can be written after the check that
  // everything arrived.
  detach();
  if (cycles && !cycles->Flush()) cyclesOut->NoteFailure();
  if (trueOrbit) {
    if (!trueOrbit->Flush()) trueOrbitOut->NoteFailure();
    // Notes go to standard error and are not failures: the exit status does not change.
    for (const std::string& note : trueOrbit->Notes())
      std::fprintf(stderr, "vdp-script: --true-orbit: %s\n", note.c_str());
  }
  // Only a descriptor opened here is closed; standard input belongs to the caller.
  if (!fromStdin) close(scriptFd);

  // A run that ended at a bad line keeps what the streams wrote; the picture is made only
  // after a run that went well, and only when graphics started.
  const bool picture = !outcome.fault && CurrentScreen().everStarted;
  if (png && picture && !WriteScreenPng(png->Stream())) png->NoteFailure();
  // recording was made under the same condition, viewsPng being set, so it is there to
  // dereference.
  if (viewsPng && picture && !recording->WritePng(viewsPng->Stream())) viewsPng->NoteFailure();
  // The sweep does not depend on the run's orbit, only on its K values, those of --sweep-k or else
  // the grid of the panel. It is computed after the run and skipped when the script had a bad
  // line.
  if (sweepOut && !outcome.fault &&
      !views::WriteSweepCsv(sweepOut->Stream(), views::ComputeSweep(sweepKs ? *sweepKs : views::PanelGrid())))
    sweepOut->NoteFailure();
  recording.reset();
  // Closed before the script's fault is reported, so the streams written up to the bad line are
  // kept. When closing fails as well, its message is the one shown.
  if (!files.Close(true, picture, message)) return Fail(message);
  if (outcome.fault) {
    const script::ParseError& fault = *outcome.fault;
    // readError is an errno value, 0 when the line itself was at fault; that case is reported as
    // name:line: message, such as "stdin:7: ...".
    if (fault.readError) return Fail("cannot read " + scriptName + ": " + std::strerror(fault.readError));
    return Fail(scriptName + ":" + std::to_string(fault.line) + ": " + fault.message);
  }
  // Checked last: a text screen that could not be written turns even a good run into a failure, in
  // place of the program's own exit code.
  if (!outputs::StdoutWritten(message)) return Fail(message);
  return outcome.exitCode;
}

}  // namespace

// Running out of memory anywhere, or any other failure the program cannot go on from, ends it
// with a message; the outputs are dropped on the way, leaving the old files as they were.
int main(int argc, char** argv) {
  // bad_alloc derives from std::exception, so its handler has to come first. By the time a handler
  // runs, Main's locals are destroyed and the outputs dropped.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  } catch (const std::exception& error) {
    return Fail(utf8::Printable(error.what()));
  }
}
