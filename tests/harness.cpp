/*
 * Runs a script through the program inside the test process and gathers the log, accepted steps
 * and final screen into one RunResult. The trace arrives through callbacks that write to a
 * file-level pointer, so runs must not overlap. The remaining helpers turn PNG files, Real bits,
 * shell commands and drawn strip text into values a test can compare.
 */
#include "harness.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/program.h"
#include "app/trace.h"
#include "backends/script/script.h"
#include "instruments/strip.h"
#include "platform/font.h"
#include "platform/platform.h"

namespace {

// The sink's callbacks get no context argument, so they find their destination here. It is set
// only while RunVdp has the sink attached; both callbacks dereference it unchecked.
std::vector<TracePoint>* recording = nullptr;
void Restart(Real x0, Real y0) { recording->push_back({true, x0, y0, 0}); }
void Step(Real x, Real y, Real step) { recording->push_back({false, x, y, step}); }
const TraceSink kRecord{Restart, Step};

// With VDP_DUMP_SCRIPTS=DIR every script a test runs is written to DIR, with the vdp-script
// options of its run in a .args file beside it, so that whole builds can be compared on them.
void Dump(const std::string& text, const RunOptions& options) {
  const char* dir = std::getenv("VDP_DUMP_SCRIPTS");
  if (!dir || !*dir) return;
  // Numbers the dumps across the whole process, so a test that runs several scripts gets a
  // separate pair of files for each.
  static int count = 0;
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name =
      std::to_string(++count) + "-" + (test ? std::string(test->test_suite_name()) + "." + test->name() : "");
  for (char& c : name) {
    // Parameterised test names contain slashes, which would otherwise be taken as folders.
    if (c == '/') c = '_';
  }
  const std::string base = std::string(dir) + "/" + name;
  std::ofstream(base + ".txt", std::ios::binary) << text;
  // Created even when no option is set, so each script has its .args file, possibly empty.
  std::ofstream args(base + ".args");
  if (options.freeMemory) args << "--free-memory " << *options.freeMemory << " ";
  if (options.graphicsError) args << "--graphics-error " << *options.graphicsError << " ";
}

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
  // Dumped before parsing, so a script that fails to parse is written too.
  Dump(text, options);
  std::vector<script::Line> lines;
  script::ParseError error;
  if (!script::Parse(text, lines, error)) {
    ADD_FAILURE() << "script line " << error.line << ": " << error.message;
    return result;
  }
  recording = &result.trace;
  AttachTrace(&kRecord);
  const script::Outcome outcome = script::Run(lines, {options.freeMemory, options.graphicsError}, RunProgram,
                                              [&result](const std::string& line) { result.log.push_back(line); });
  // Detach first, then clear the pointer: a callback arriving in between would write through null.
  AttachTrace(nullptr);
  recording = nullptr;
  result.exitCode = outcome.exitCode;
  result.scriptEnded = outcome.scriptEnded;
  const Screen screen = CurrentScreen();
  // Copied out, so the result keeps its picture when a later run draws.
  result.pixels.assign(screen.pixels, screen.pixels + ScreenWidth * ScreenHeight);
  result.background = screen.background;
  return result;
}

RgbImage ReadPng(const std::string& path) {
  RgbImage picture;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return picture;
  // The format must be chosen before PNG_IMAGE_SIZE, which depends on it: RGB takes 3 bytes a
  // pixel.
  png.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
    picture.width = static_cast<int>(png.width);
    picture.height = static_cast<int>(png.height);
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
      picture.rgb.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
  }
  png_image_free(&png);
  return picture;
}

std::string Hex(Real value) {
  const RealBits bits = BitsOf(value);
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016llX", bits.signExponent,
                static_cast<unsigned long long>(bits.significand));
  return text;
}

std::filesystem::path TempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("vdp-test-" + std::to_string(getpid()) + "-" + name);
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
  // In a pipeline such as "a | b" the appended redirections apply to b alone, so what a writes on
  // stderr is not captured.
  const int raw = std::system((command + " >" + outPath + " 2>" + errPath).c_str());
  auto slurp = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::remove(path);
    return buffer.str();
  };
  // A status of -1 means the shell did not exit normally. Each slurp also deletes its file.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(outPath), slurp(errPath)};
}

std::string StripText(const std::vector<std::uint8_t>& pixels, int line) {
  std::string text;
  const int top = 4 + 10 * line;
  for (int left = 0; left + 8 <= strip::kWidth; left += 8) {
    char found = '?';
    for (int c = 0; c < 256; ++c) {
      bool same = true;
      for (int row = 0; row < 8 && same; ++row) {
        for (int col = 0; col < 8 && same; ++col) {
          // Compares lit against unlit only, so the text's colour does not matter.
          same = ((kFont8x8[c][row] & (0x80 >> col)) != 0) == (pixels[(top + row) * strip::kWidth + left + col] != 0);
        }
      }
      if (same) {
        // The lowest matching code wins, so a blank cell matches 0 before the space at 0x20 and is
        // turned into a space here.
        found = c == 0 ? ' ' : static_cast<char>(c);
        break;
      }
    }
    text += found;
  }
  // For an all-blank line find_last_not_of gives npos, and adding 1 wraps to 0, which yields an
  // empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
