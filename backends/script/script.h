// The scripted headless backend: the screen stays in memory, and keyboard and mouse input come
// from a script of lines (run, type, key, set, mouse, break) on a clock of mouse polls. A script is
// read as a stream, a line at a time, so that its length costs no memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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
  std::uint64_t line = 0;
  std::string message;  // empty when a read failed
  int readError = 0;    // errno of the failed read
};

// The longest line a script may have, without its newline.
constexpr std::size_t kMaxLineBytes = 1 << 20;

// Where the lines of a script come from, one at a time.
class Source {
 public:
  virtual ~Source() = default;
  // The next line that is a command; false at the end of the script or at a line that could
  // not be read or parsed, which Fault then tells.
  virtual bool Next(Line& line) = 0;
  virtual const ParseError* Fault() const { return nullptr; }
};

// Lines read and parsed as they are asked for. read fills up to size bytes and returns the
// count, 0 at the end and -1 (errno set) on a failure; it is called for chunk bytes at a time.
// Only the line being parsed is held, so the memory is bounded by kMaxLineBytes.
class Reader : public Source {
 public:
  using Read = std::function<long(char* buffer, std::size_t size)>;
  explicit Reader(Read read, std::size_t chunk = 1 << 16);
  // From a file descriptor, with reads interrupted by a signal tried again.
  static Reader FromFd(int fd);

  bool Next(Line& line) override;
  const ParseError* Fault() const override { return fault_ ? &*fault_ : nullptr; }

 private:
  bool Fill();
  // The next command as written; setting tells a set line.
  bool NextCommand(Line& line, bool& setting);
  Read read_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the unread bytes of buffer_
  std::string long_;                 // a line that spans reads, gathered
  std::vector<std::string_view> words_;
  std::uint64_t number_ = 0;
  bool eof_ = false;
  std::optional<ParseError> fault_;
  // Consecutive set lines are one visit of the menu: the first opens it, and it is closed
  // before the command after the last of them (kept here meanwhile), or at the script's end.
  // A pick is four mouse lines: the three after the first wait here too.
  bool menuOpen_ = false;
  std::deque<Line> after_;
};

// Lines already parsed, such as a fuzzer makes.
class LineList : public Source {
 public:
  explicit LineList(const std::vector<Line>& lines) : lines_(lines) {}
  bool Next(Line& line) override;

 private:
  const std::vector<Line>& lines_;
  std::size_t next_ = 0;
};

// Parses a whole script; on the first bad line returns false and fills the error.
bool Parse(std::string_view text, std::vector<Line>& lines, ParseError& error);

struct Options {
  std::optional<std::int32_t> freeMemory;
  std::optional<int> graphicsError;
};

struct Outcome {
  int exitCode;                     // the program's own code, or 0 when the script ran out
  bool scriptEnded;                 // the script ran out before the program ended itself
  std::optional<ParseError> fault;  // the run ended at a line that could not be read or parsed
};

// Runs the program on the script, with every platform service reset first. Each event is
// handed to log as it happens, when one is given. Lines are taken from the source as the run
// reaches them; a bad line ends the run where the end of the script would have.
Outcome Run(Source& source, const Options& options, void (*program)(),
            std::function<void(const std::string&)> log = nullptr);
Outcome Run(const std::vector<Line>& lines, const Options& options, void (*program)(),
            std::function<void(const std::string&)> log = nullptr);

}  // namespace script
