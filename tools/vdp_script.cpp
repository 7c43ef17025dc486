// vdp-script: runs the real program headless on a script of keyboard and mouse input.
//
//   vdp-script [--png FILE] [--trace FILE] [--log FILE] [--cycles FILE] [--free-memory BYTES]
//              [--graphics-error CODE] [SCRIPT]
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/observer.h"
#include "app/program.h"
#include "app/trace.h"
#include "instruments/cycles_csv.h"
#include "platform/platform.h"
#include "platform/png.h"
#include "platform/script/script.h"

namespace {

constexpr const char* kUsage =
    "usage: vdp-script [--png FILE] [--trace FILE] [--log FILE] [--cycles FILE] [--free-memory BYTES] [--graphics-error CODE] [SCRIPT]";

std::FILE* traceFile = nullptr;

void TraceRestart(Real x0, Real y0) { std::fprintf(traceFile, "restart %.20Le %.20Le\n", x0, y0); }
void TraceStep(Real x, Real y, Real step) { std::fprintf(traceFile, "%.20Le %.20Le %.20Le\n", x, y, step); }
const TraceSink kTraceToFile{TraceRestart, TraceStep};

int Fail(const std::string& message) {
  std::fprintf(stderr, "vdp-script: %s\n", message.c_str());
  return 2;
}

bool Integer(const char* text, long long low, long long high, long long& out) {
  const char* end = text + std::strlen(text);
  const auto [last, error] = std::from_chars(text, end, out);
  return *text && error == std::errc() && last == end && out >= low && out <= high;
}

struct Output {
  const char* path = nullptr;
  std::FILE* file = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  Output png, traceOut, logOut, cyclesOut;
  script::Options options;
  const char* scriptPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--png" || arg == "--trace" || arg == "--log" || arg == "--cycles") {
      const char* path = value();
      if (!path) return Fail(arg + " needs a FILE\n" + kUsage);
      (arg == "--png" ? png : arg == "--trace" ? traceOut : arg == "--log" ? logOut : cyclesOut).path = path;
    } else if (arg == "--free-memory") {
      const char* text = value();
      long long bytes = 0;
      if (!text || !Integer(text, 0, 2147483647, bytes)) return Fail("--free-memory takes BYTES from 0 to 2147483647");
      options.freeMemory = static_cast<std::int32_t>(bytes);
    } else if (arg == "--graphics-error") {
      const char* text = value();
      long long code = 0;
      if (!text || !Integer(text, -32768, -1, code))
        return Fail("--graphics-error takes a negative CODE from -32768 to -1");
      options.graphicsError = static_cast<int>(code);
    } else if (arg == "--help" || arg == "-h") {
      std::printf("%s\n", kUsage);
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option '" + arg + "'\n" + kUsage);
    } else if (scriptPath) {
      return Fail("only one SCRIPT may be given\n" + std::string(kUsage));
    } else {
      scriptPath = argv[i];
    }
  }

  std::string text;
  const bool fromStdin = !scriptPath || std::strcmp(scriptPath, "-") == 0;
  const std::string scriptName = fromStdin ? "stdin" : scriptPath;
  if (fromStdin) {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) return Fail("cannot read " + scriptName + ": " + std::strerror(errno));
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<script::Line> lines;
  script::ParseError error;
  if (!script::Parse(text, lines, error)) {
    return Fail(scriptName + ":" + std::to_string(error.line) + ": " + error.message);
  }

  // Every output must be writable before anything runs. The picture is only checked here
  // (appending changes nothing), since it is not written when graphics never start.
  bool pngExisted = false;
  for (Output* out : {&png, &traceOut, &logOut, &cyclesOut}) {
    if (!out->path) continue;
    if (out == &png) pngExisted = access(out->path, F_OK) == 0;
    out->file = std::fopen(out->path, out == &png ? "ab" : "wb");
    if (!out->file) {
      const std::string reason = std::strerror(errno);
      if (png.file && !pngExisted) std::remove(png.path);
      return Fail(std::string("cannot write ") + out->path + ": " + reason);
    }
  }

  if (traceOut.file) {
    traceFile = traceOut.file;
    std::setvbuf(traceFile, nullptr, _IOFBF, 1 << 20);
    AttachTrace(&kTraceToFile);
  }
  std::optional<instruments::CyclesCsv> cycles;
  if (cyclesOut.file) AttachObserver(cycles.emplace(cyclesOut.file).observer());
  std::vector<std::string> log;
  const script::Outcome outcome = script::Run(lines, options, RunProgram, logOut.file ? &log : nullptr);
  AttachTrace(nullptr);
  if (cycles) DetachObserver(cycles->observer());

  int status = outcome.exitCode;
  if (png.file) {
    std::fclose(png.file);
    if (CurrentScreen().everStarted) {
      std::FILE* file = std::fopen(png.path, "wb");
      if (!file || !WriteScreenPng(file)) status = Fail(std::string("cannot write ") + png.path);
      if (file) std::fclose(file);
    } else if (!pngExisted) {
      std::remove(png.path);
    }
  }
  if (logOut.file) {
    for (const std::string& line : log) std::fprintf(logOut.file, "%s\n", line.c_str());
    if (std::fclose(logOut.file) != 0) status = Fail(std::string("cannot write ") + logOut.path);
  }
  if (cyclesOut.file && (!cycles->Flush() | (std::fclose(cyclesOut.file) != 0)))
    status = Fail(std::string("cannot write ") + cyclesOut.path);
  if (traceOut.file && std::fclose(traceOut.file) != 0) status = Fail(std::string("cannot write ") + traceOut.path);
  return status;
}
