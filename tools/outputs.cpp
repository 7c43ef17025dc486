#include "tools/outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/backend.h"

namespace outputs {
namespace {

std::string Reason(int error) { return error ? std::strerror(error) : "write error"; }

// Two names of one file; a character device such as /dev/null may take any number of outputs.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && !S_ISCHR(a.st_mode);
}

}  // namespace

int Fail(const std::string& message) {
  std::fprintf(stderr, "vdp-script: %s\n", message.c_str());
  return 2;
}

void File::Print(const char* format, ...) {
  if (!stream_ || error_) return;
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vfprintf(stream_, format, arguments);
  va_end(arguments);
  if (written < 0) NoteFailure();
}

void File::Write(std::string_view text) {
  if (!stream_ || error_) return;
  if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) NoteFailure();
}

void File::NoteFailure() {
  if (!error_) error_ = errno;
}

void File::Rewrite() {
  if (!stream_) return;
  std::fflush(stream_);
  if (S_ISREG(id_.st_mode) && ftruncate(fileno(stream_), 0) != 0) NoteFailure();
  std::rewind(stream_);
}

void File::Discard() {
  if (!stream_) return;
  std::fclose(stream_);
  stream_ = nullptr;
  if (created_) std::remove(path_.c_str());
}

File& Set::Add(const std::string& option, const std::string& path, Mode mode) {
  for (File& file : files_) {
    if (file.option_ == option) {
      file = File(option, path, mode);
      return file;
    }
  }
  return files_.emplace_back(option, path, mode);
}

bool Set::Open(const std::optional<struct stat>& input, std::string& message) {
  // Opened without emptying, so that a refusal leaves every file as it was.
  auto undo = [this] {
    for (File& file : files_) {
      if (file.stream_) std::fclose(file.stream_);
      file.stream_ = nullptr;
      if (file.created_) std::remove(file.path_.c_str());
    }
  };
  for (File& file : files_) {
    int fd = open(file.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    file.created_ = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(file.path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &file.id_) != 0) {
      message = "cannot write " + file.path_ + ": " + std::strerror(errno);
      if (fd >= 0) close(fd);
      undo();
      return false;
    }
    file.stream_ = fdopen(fd, "wb");
    if (!file.stream_) {
      message = "cannot write " + file.path_ + ": " + std::strerror(errno);
      close(fd);
      undo();
      return false;
    }
  }
  for (auto a = files_.begin(); a != files_.end(); ++a) {
    if (input && SameFile(a->id_, *input)) {
      message = a->option_ + " " + a->path_ + " is the SCRIPT itself";
      undo();
      return false;
    }
    for (auto b = a + 1; b != files_.end(); ++b) {
      if (SameFile(a->id_, b->id_)) {
        message = a->option_ + " " + a->path_ + " and " + b->option_ + " " + b->path_ + " are the same file";
        undo();
        return false;
      }
    }
  }
  for (File& file : files_) {
    if (file.mode_ == Mode::Replace && S_ISREG(file.id_.st_mode) && ftruncate(fileno(file.stream_), 0) != 0) {
      message = "cannot write " + file.path_ + ": " + std::strerror(errno);
      undo();
      return false;
    }
  }
  return true;
}

bool Set::Close(std::string& message) {
  for (File& file : files_) {
    if (!file.stream_) continue;
    errno = 0;
    if (std::fflush(file.stream_) != 0 || std::ferror(file.stream_)) file.NoteFailure();
    errno = 0;
    if (std::fclose(file.stream_) != 0) file.NoteFailure();
    file.stream_ = nullptr;
  }
  for (const File& file : files_) {
    if (file.error_) {
      message = "cannot write " + file.path_ + ": " + Reason(*file.error_);
      return false;
    }
  }
  return true;
}

bool StdoutWritten(std::string& message) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const int error = platform::TextScreenError() != 0 ? platform::TextScreenError() : errno;
  if (flushed && platform::TextScreenError() == 0) return true;
  message = "cannot write stdout: " + Reason(error);
  return false;
}

}  // namespace outputs
