// The files vdp-script writes. Each is opened before the program runs, two options naming the
// same file (through a link as well) are refused before anything is written, every write is
// checked, and the first failure is kept for the one line that reports it.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace outputs {

// Says "vdp-script: MESSAGE" on standard error; returns the exit status of such a failure, 2.
int Fail(const std::string& message);

enum class Mode {
  Replace,  // emptied when opened, then written as the run goes
  Picture,  // left as it is when opened; Rewrite empties it at the end, Discard drops it
};

class File {
 public:
  File(std::string option, std::string path, Mode mode) : option_(std::move(option)), path_(std::move(path)), mode_(mode) {}

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return stream_ != nullptr; }
  // For writers that take a stream; check Good after them.
  std::FILE* Stream() const { return stream_; }

  // Formatted text; after a failure nothing more is written.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Write(std::string_view text);
  // Notes a failure that a writer of Stream reported (errno tells the reason).
  void NoteFailure();
  bool Good() const { return !error_; }

  // A Picture output: empties it for writing from the start, or removes it when this run
  // created it and nothing is to be written.
  void Rewrite();
  void Discard();

 private:
  friend class Set;
  std::string option_, path_;
  Mode mode_;
  std::FILE* stream_ = nullptr;
  bool created_ = false;
  struct stat id_ {};
  std::optional<int> error_;  // errno of the first failure; 0 when it gave none
};

class Set {
 public:
  // The output of an option; given again, the option names its file anew.
  File& Add(const std::string& option, const std::string& path, Mode mode);

  // Opens every output. Fails (with the message, having changed no file) when one cannot be
  // opened, when two are the same file, or when one is the file `input` names.
  bool Open(const std::optional<struct stat>& input, std::string& message);

  // Closes every output; false with the message of the first failure among all writes.
  bool Close(std::string& message);

 private:
  std::deque<File> files_;
};

// The program's text screen, standard output: false with a message when a write to it failed.
bool StdoutWritten(std::string& message);

}  // namespace outputs
