#include "harness.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/program.h"
#include "app/trace.h"
#include "platform/platform.h"
#include "platform/script/script.h"

namespace {

std::vector<TracePoint>* recording = nullptr;
void Restart(Real x0, Real y0) { recording->push_back({true, x0, y0, 0}); }
void Step(Real x, Real y, Real step) { recording->push_back({false, x, y, step}); }
const TraceSink kRecord{Restart, Step};

}  // namespace

std::vector<std::string> RunResult::Events(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : log) {
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
  }
  return found;
}

std::vector<TracePoint> RunResult::Steps() const {
  std::vector<TracePoint> steps;
  for (const TracePoint& p : trace) {
    if (!p.restart) steps.push_back(p);
  }
  return steps;
}

RunResult RunVdp(const std::string& text, const RunOptions& options) {
  RunResult result;
  std::vector<script::Line> lines;
  script::ParseError error;
  if (!script::Parse(text, lines, error)) {
    ADD_FAILURE() << "script line " << error.line << ": " << error.message;
    return result;
  }
  recording = &result.trace;
  AttachTrace(&kRecord);
  const script::Outcome outcome =
      script::Run(lines, {options.freeMemory, options.graphicsError}, RunProgram, &result.log);
  AttachTrace(nullptr);
  recording = nullptr;
  result.exitCode = outcome.exitCode;
  result.scriptEnded = outcome.scriptEnded;
  const Screen screen = CurrentScreen();
  result.pixels.assign(screen.pixels, screen.pixels + ScreenWidth * ScreenHeight);
  result.background = screen.background;
  return result;
}

CommandResult RunCommand(const std::string& command) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  std::string outName = dir + "/vdp-test-out-XXXXXX", errName = dir + "/vdp-test-err-XXXXXX";
  char* outPath = outName.data();
  char* errPath = errName.data();
  const int outFd = mkstemp(outPath);
  const int errFd = mkstemp(errPath);
  close(outFd);
  close(errFd);
  const int raw = std::system((command + " >" + outPath + " 2>" + errPath).c_str());
  auto slurp = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::remove(path);
    return buffer.str();
  };
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(outPath), slurp(errPath)};
}
