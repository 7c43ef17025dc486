// The command line of both programs, read by one table of options. An option that takes a
// value is written "--name value" or "--name=value"; a flag is written alone. Arguments are
// taken in order, so that "--help --bogus" prints the help.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace options {

// What an option does with its value; an exit status ends the reading (and the program).
using Action = std::function<std::optional<int>(const char* value)>;

struct Option {
  std::string_view name;   // "--trace"
  std::string_view alias;  // "-h", or empty
  bool takesValue;
  // Given the value, or null when the command line ended before it (a flag gets null).
  Action apply;
};

// Reads argv[1..] by the table. An argument that is no option ("-" included) goes to operand;
// one that starts with '-' and names no option (a flag given "=value" too) goes to unknown.
// Returns the first exit status an action gave, or nothing when every argument was taken.
inline std::optional<int> Parse(int argc, char** argv, std::span<const Option> table, const Action& operand,
                                const Action& unknown) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const Option* found = nullptr;
    const char* value = nullptr;
    for (const Option& option : table) {
      if (arg == option.name || (!option.alias.empty() && arg == option.alias)) {
        found = &option;
        if (option.takesValue) value = i + 1 < argc ? argv[++i] : nullptr;
        break;
      }
      if (option.takesValue && arg.size() > option.name.size() && arg.substr(0, option.name.size()) == option.name &&
          arg[option.name.size()] == '=') {
        found = &option;
        value = argv[i] + option.name.size() + 1;
        break;
      }
    }
    std::optional<int> status;
    if (found) {
      status = found->apply(value);
    } else if (arg.size() > 1 && arg[0] == '-') {
      status = unknown(argv[i]);
    } else {
      status = operand(argv[i]);
    }
    if (status) return status;
  }
  return std::nullopt;
}

// Prints text on standard output for --help or --version: 0 when all of it was written, else
// 2 with "PROGRAM: cannot write stdout: REASON" on standard error (a full disk, a closed pipe).
inline int PrintAndExit(const char* program, std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (written && flushed) return 0;
  const int error = errno;
  std::fprintf(stderr, "%s: cannot write stdout: %s\n", program, error ? std::strerror(error) : "write error");
  return 2;
}

}  // namespace options
