// The scripted headless backend: the screen stays in memory, and keyboard and mouse input come
// from a script of lines (run, type, key, mouse, break) on a clock of mouse polls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace script {

struct Line {
  enum Kind { Run, Type, Key, Mouse, Break } kind;
  std::uint64_t polls = 0;                         // Run
  std::string codes;                               // Type, Key: the key codes queued
  std::uint16_t buttons = 0, column = 0, row = 0;  // Mouse
  std::uint64_t number = 0;                        // line number in the script file
};

struct ParseError {
  std::uint64_t line;
  std::string message;
};

// Parses a whole script; on the first bad line returns false and fills the error.
bool Parse(std::string_view text, std::vector<Line>& lines, ParseError& error);

struct Options {
  std::optional<std::int32_t> freeMemory;
  std::optional<int> graphicsError;
};

struct Outcome {
  int exitCode;      // the program's own code, or 0 when the script ran out
  bool scriptEnded;  // the script ran out before the program ended itself
};

// Runs the program on the script, with every platform service reset first. Each event is
// handed to log as it happens, when one is given.
Outcome Run(const std::vector<Line>& lines, const Options& options, void (*program)(),
            std::function<void(const std::string&)> log = nullptr);

}  // namespace script
