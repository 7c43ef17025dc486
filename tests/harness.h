// Runs the real program on the scripted backend and keeps what a user would see.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/real.h"

struct TracePoint {
  bool restart;  // a restart line: (x, y) is (X0, Y0)
  Real x, y, step;
};

struct RunResult {
  int exitCode = 0;
  bool scriptEnded = false;
  std::vector<std::string> log;
  std::vector<TracePoint> trace;
  std::vector<std::uint8_t> pixels;  // 640x480 palette indices at the end of the run
  int background = 0;

  int Pixel(int x, int y) const { return pixels[y * 640 + x]; }
  // Log lines that start with the prefix, in order.
  std::vector<std::string> Events(const std::string& prefix) const;
  // The accepted points, without restarts.
  std::vector<TracePoint> Steps() const;
};

struct RunOptions {
  std::optional<std::int32_t> freeMemory = std::nullopt;
  std::optional<int> graphicsError = std::nullopt;
};

// Fails the calling test (and returns an empty result) when the script does not parse.
RunResult RunVdp(const std::string& script, const RunOptions& options = {});

// Runs a shell command, returning its exit status and what it wrote on stdout and stderr.
struct CommandResult {
  int status;
  std::string out, err;
};
CommandResult RunCommand(const std::string& command);

// A PNG file's pixels as 0xRRGGBB, row by row; empty (width 0) when it cannot be read.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};
RgbImage ReadPng(const std::string& path);

// A Real's bits as text, sign-and-exponent:significand, for messages of exact comparisons.
std::string Hex(Real value);

// A path in the temporary folder named after this test process, so that suites of two builds
// running at once never share a file.
std::filesystem::path TempPath(const std::string& name);

// The text of line (from 0) of a strip drawn into pixels (strip::kWidth wide), read back from
// its pixels glyph by glyph; trailing blanks cut.
std::string StripText(const std::vector<std::uint8_t>& pixels, int line);
