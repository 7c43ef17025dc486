// The files vdp-script writes. Each is opened before the program runs, two options naming the
// same file (through a link as well, or as a standard stream) are refused before anything is
// written, every write is checked, and the first failure is kept for the one line that reports
// it.
//
// A name of a descriptor the caller handed over (-, /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N) is written through that descriptor, at its offset and in its append mode,
// never emptied. A regular file is written as a temporary file beside it and renamed over it
// only when complete, where the temporary can be all that the old file was (its one name, owner,
// group, mode, ACLs and extended attributes, on its own mount): after a failure or a caught
// fatal signal the old file is as it was and no temporary is left. Any other file is written
// where it stands, as the shell's > writes it, and a failure says it is partly written. A link
// is followed only where the kernel's rule for shared sticky folders allows it.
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
  Stream,   // written as the run goes; kept when the run ends at a bad line of the script
  Picture,  // written at the end, and kept only when the run went well
};

class File {
 public:
  File(std::string option, std::string path, Mode mode)
      : option_(std::move(option)), path_(std::move(path)), mode_(mode) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // For writers that take a stream; check Good after them.
  std::FILE* Stream() const { return stream_; }
  // A buffer of the given size for a stream of this output's own; a standard stream keeps its
  // buffering, so that what the program prints there stays in order with this output.
  void Buffer(std::size_t bytes);

  // Formatted text; after a failure nothing more is written.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Write(std::string_view text);
  // Notes a failure that a writer of Stream reported (errno tells the reason).
  void NoteFailure();
  bool Good() const { return !error_; }

 private:
  friend class Set;
  std::string option_, path_;
  Mode mode_;
  std::FILE* stream_ = nullptr;
  bool shared_ = false;    // the process's stdout or stderr: flushed, never closed
  std::string target_;     // the regular file the temporary replaces, a link followed
  std::string temporary_;  // written in place of target_; empty when writing directly
  struct stat id_ {};      // the file; for a file yet to be made, the folder it goes in
  bool fresh_ = false;     // the file is yet to be made: id_ is its folder's, name_ its name
  std::string name_;
  bool created_ = false;    // made through a dangling link (target_ names it); removed unless kept
  bool inPlace_ = false;    // an old file (or one made through a link) written where it stands
  int direct_ = -1;         // its descriptor: emptied once all are open, a picture written at the end
  char* memory_ = nullptr;  // a picture written in place, gathered until it is kept
  std::size_t memorySize_ = 0;
  std::optional<int> error_;  // errno of the first failure; 0 when it gave none
};

class Set {
 public:
  Set() = default;
  Set(const Set&) = delete;
  Set& operator=(const Set&) = delete;
  // Whatever is still open is dropped: every temporary removed, every old file as it was.
  ~Set() { Abandon(); }

  // The output of an option; given again, the option names its file anew.
  File& Add(const std::string& option, const std::string& path, Mode mode);
  // A standard descriptor the caller left closed: an output naming it cannot be written.
  void NoteClosed(int fd) { closed_[fd] = true; }

  // Opens every output. Fails (with the message, having changed no file) when one cannot be
  // opened, when two are the same file, or when one is the file `input` names or a file that
  // stdout or stderr writes.
  bool Open(const std::optional<struct stat>& input, std::string& message);

  // Ends every output, replacing each regular file with what was written when its mode is
  // kept. Nothing is replaced when any write failed: false with the message of the first.
  bool Close(bool keepStreams, bool keepPicture, std::string& message);

  // Drops every output: temporaries removed, old files left as they were.
  void Abandon();

 private:
  std::deque<File> files_;
  bool closed_[3] = {false, false, false};
};

// The program's text screen, standard output: false with a message when a write to it failed.
bool StdoutWritten(std::string& message);

}  // namespace outputs
