#include "tools/outputs.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/utf8.h"

namespace outputs {
namespace {

std::string Reason(int error) { return error ? std::strerror(error) : "write error"; }

// A name as a message shows it.
std::string Shown(const std::string& path) { return path == "-" ? "stdout" : utf8::Printable(path); }

// Two names of one file; a character device such as /dev/null may take any number of outputs.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && !S_ISCHR(a.st_mode);
}

// The descriptor a name stands for: -, /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N (or /proc/PID/fd/N with this process's PID).
std::optional<int> Descriptor(const std::string& path) {
  if (path == "-" || path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  if (path == "/dev/stdin") return 0;
  std::string_view rest = path;
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (const std::string_view prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"), std::string_view(own)}) {
    if (rest.substr(0, prefix.size()) != prefix) continue;
    rest.remove_prefix(prefix.size());
    if (rest.empty() || rest.size() > 9 || rest.find_first_not_of("0123456789") != std::string_view::npos) break;
    return std::atoi(std::string(rest).c_str());
  }
  return std::nullopt;
}

// The temporaries being written, for a fatal signal to remove before the process ends. A slot
// holds the name's characters, which live as long as their File.
constexpr int kSlots = 8;
std::atomic<const char*> pending[kSlots];
constexpr int kFatalSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGXFSZ};

extern "C" void RemovePendingAndDie(int signal) {
  for (std::atomic<const char*>& slot : pending) {
    if (const char* name = slot.load()) unlink(name);
  }
  // The handler was reset to the default as it ran: the signal now ends the process.
  raise(signal);
}

void CatchFatalSignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  for (const int signal : kFatalSignals) {
    struct sigaction old {};
    // A signal the caller ignores (nohup) stays ignored.
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemovePendingAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

// Keeps the fatal signals off this thread while a temporary is made, renamed or removed, so
// that its name and its slot change together.
class Shield {
 public:
  Shield() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kFatalSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~Shield() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void Hold(const std::string& name) {
  for (std::atomic<const char*>& slot : pending) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, name.c_str())) return;
  }
}

void Release(const std::string& name) {
  for (std::atomic<const char*>& slot : pending) {
    const char* held = name.c_str();
    slot.compare_exchange_strong(held, nullptr);
  }
}

// The folder and the last part of a name ("." for a bare name).
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The permissions a new file gets: what open would give it under the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int Fail(const std::string& message) {
  std::fprintf(stderr, "vdp-script: %s\n", message.c_str());
  return 2;
}

void File::Buffer(std::size_t bytes) {
  if (stream_ && !shared_) std::setvbuf(stream_, nullptr, _IOFBF, bytes);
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

File& Set::Add(const std::string& option, const std::string& path, Mode mode) {
  for (File& file : files_) {
    if (file.option_ == option) {
      file.path_ = path;
      file.mode_ = mode;
      return file;
    }
  }
  return files_.emplace_back(option, path, mode);
}

bool Set::Open(const std::optional<struct stat>& input, std::string& message) {
  CatchFatalSignals();
  auto refuse = [&](const File& file, int error) {
    message = "cannot write " + Shown(file.path_) + ": " + std::strerror(error);
    Abandon();
    return false;
  };
  // The file's stream over descriptor fd, which is closed again when no stream can be made;
  // false (errno set) when fd or the stream could not be had.
  auto stream = [](File& file, int fd) {
    if (fd < 0) return false;
    file.stream_ = fdopen(fd, "w");
    if (file.stream_) return true;
    const int error = errno;
    close(fd);
    errno = error;
    return false;
  };
  for (File& file : files_) {
    const std::optional<int> fd = Descriptor(file.path_);
#ifdef __EMSCRIPTEN__
    // On Node only the standard streams are shared; other descriptors are opened by name.
    const bool inherited = fd && *fd <= 2;
#else
    const bool inherited = fd.has_value();
#endif
    if (inherited) {
      const int flags = fcntl(*fd, F_GETFL);
      if (*fd <= 2 && closed_[*fd]) return refuse(file, EBADF);
      if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) return refuse(file, EBADF);
      if (fstat(*fd, &file.id_) != 0) return refuse(file, errno);
      if (*fd == 1 || *fd == 2) {
        file.stream_ = *fd == 1 ? stdout : stderr;
        file.shared_ = true;
        continue;
      }
      if (!stream(file, fcntl(*fd, F_DUPFD_CLOEXEC, 3))) return refuse(file, errno);
      continue;
    }
    if (fd) {
      // Node's layer maps the name to the descriptor the caller handed over.
      const int direct = open(file.path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (direct >= 0 && fstat(direct, &file.id_) != 0) {
        const int error = errno;
        close(direct);
        return refuse(file, error);
      }
      if (!stream(file, direct)) return refuse(file, errno);
      continue;
    }
    // A link is followed, so that the file it names is replaced and the link stays.
    file.target_ = file.path_;
    struct stat link {};
    if (lstat(file.path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      if (char* real = realpath(file.path_.c_str(), nullptr)) {
        file.target_ = real;
        std::free(real);
      }
    }
    auto [folder, name] = Split(file.target_);
    if (stat(file.target_.c_str(), &file.id_) == 0) {
      if (S_ISDIR(file.id_.st_mode)) return refuse(file, EISDIR);
      if (!S_ISREG(file.id_.st_mode)) {
        // A pipe or a device takes the writes as they come.
        if (!stream(file, open(file.target_.c_str(), O_WRONLY | O_CLOEXEC))) return refuse(file, errno);
        continue;
      }
    } else if (errno != ENOENT) {
      return refuse(file, errno);
    } else if (name.empty()) {
      return refuse(file, EISDIR);
    } else if (stat(folder.c_str(), &file.id_) != 0) {
      return refuse(file, errno);
    } else {
      file.fresh_ = true;
      file.name_ = name;
    }
    const bool fresh = file.fresh_;
    const struct stat old = file.id_;
    // The temporary is hidden beside the file, its name cut to stay within a name's limit.
    std::string temporary = folder + "/." + name.substr(0, 200) + ".XXXXXX";
    int fd2 = -1;
    {
      Shield shield;
      fd2 = mkostemp(temporary.data(), O_CLOEXEC);
      if (fd2 >= 0) {
        file.temporary_ = temporary;
        Hold(file.temporary_);
      }
    }
    if (fd2 < 0) return refuse(file, errno);
    if (fresh) {
      fchmod(fd2, NewFileMode());
    } else {
      fchmod(fd2, old.st_mode & 07777);
      if (fchown(fd2, old.st_uid, old.st_gid) != 0) {
        // Owned by whoever replaces it, as any file this user writes.
      }
    }
    if (!stream(file, fd2)) return refuse(file, errno);
  }

  struct stat standard[2]{};
  const bool standardOpen[2] = {!closed_[1] && fstat(1, &standard[0]) == 0, !closed_[2] && fstat(2, &standard[1]) == 0};
  auto same = [](const File& a, const File& b) {
    if (a.fresh_ != b.fresh_) return false;
    return SameFile(a.id_, b.id_) && (!a.fresh_ || a.name_ == b.name_);
  };
  for (auto a = files_.begin(); a != files_.end(); ++a) {
    const std::string named = a->option_ + " " + Shown(a->path_);
    if (!a->fresh_ && input && SameFile(a->id_, *input)) {
      message = named + " is the SCRIPT itself";
      Abandon();
      return false;
    }
    // A file named anew that a standard stream also writes would be clobbered by one of them.
    for (int i = 0; i < 2; ++i) {
      if (!a->fresh_ && !a->shared_ && !a->target_.empty() && standardOpen[i] && SameFile(a->id_, standard[i])) {
        message = named + " and " + (i == 0 ? "stdout" : "stderr") + " are the same file";
        Abandon();
        return false;
      }
    }
    for (auto b = a + 1; b != files_.end(); ++b) {
      if (same(*a, *b)) {
        message = named + " and " + b->option_ + " " + Shown(b->path_) + " are the same file";
        Abandon();
        return false;
      }
    }
  }
  return true;
}

bool Set::Close(bool keepStreams, bool keepPicture, std::string& message) {
  bool good = true;
  for (File& file : files_) {
    if (!file.stream_) continue;
    errno = 0;
    if (std::fflush(file.stream_) != 0 || std::ferror(file.stream_)) file.NoteFailure();
    // A replacement must be on the disk before it takes the old file's name.
    errno = 0;
    if (!file.temporary_.empty() && file.Good() && fsync(fileno(file.stream_)) != 0 && errno != EINVAL) {
      file.NoteFailure();
    }
    errno = 0;
    if (!file.shared_ && std::fclose(file.stream_) != 0) file.NoteFailure();
    file.stream_ = nullptr;
    if (!file.Good() && good) {
      good = false;
      message = "cannot write " + Shown(file.path_) + ": " + Reason(*file.error_);
    }
  }
  for (File& file : files_) {
    if (file.temporary_.empty()) continue;
    const bool keep = good && (file.mode_ == Mode::Stream ? keepStreams : keepPicture);
    Shield shield;
    if (keep && std::rename(file.temporary_.c_str(), file.target_.c_str()) != 0) {
      const int error = errno;
      if (good) message = "cannot write " + Shown(file.path_) + ": " + std::strerror(error);
      good = false;
      unlink(file.temporary_.c_str());
    } else if (!keep) {
      unlink(file.temporary_.c_str());
    }
    Release(file.temporary_);
    file.temporary_.clear();
  }
  return good;
}

void Set::Abandon() {
  for (File& file : files_) {
    if (file.stream_ && !file.shared_) std::fclose(file.stream_);
    if (file.stream_ && file.shared_) std::fflush(file.stream_);
    file.stream_ = nullptr;
    if (file.temporary_.empty()) continue;
    Shield shield;
    unlink(file.temporary_.c_str());
    Release(file.temporary_);
    file.temporary_.clear();
  }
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
