#include "tools/outputs.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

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
// Every signal whose default ends the process and that may be caught, but the faults of the
// program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE), after which nothing is safe to run.
constexpr int kFatalSignals[] = {SIGTERM, SIGINT,  SIGHUP, SIGPIPE,   SIGXFSZ, SIGXCPU, SIGQUIT,   SIGABRT, SIGUSR1,
                                 SIGUSR2, SIGALRM, SIGIO,  SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT, SIGSYS,  SIGTRAP};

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

// The permissions a new file gets: what open would give it under the umask. On Node the C
// library's umask is a stub of its own (starting at 0777): the process's real one is Node's.
mode_t NewFileMode() {
#ifdef __EMSCRIPTEN__
  const mode_t mask = static_cast<mode_t>(EM_ASM_INT({ return typeof process == 'object' ? process.umask() : 18; }));
#else
  const mode_t mask = umask(0);
  umask(mask);
#endif
  return 0666 & ~mask;
}

// The effective user, as the kernel checks it (on Node, the process's own, not the stub's 0).
uid_t EffectiveUser() {
#ifdef __EMSCRIPTEN__
  return static_cast<uid_t>(
      EM_ASM_INT({ return typeof process == 'object' && process.geteuid ? process.geteuid() : 0; }));
#else
  return geteuid();
#endif
}

// Whether the kernel's rule for links in shared folders lets this user follow the link (lstat
// `link`) at path: in a sticky world-writable folder, only a link of the user's own or of the
// folder's owner. A planted link in /tmp must not redirect an output onto another file.
bool MayFollow(const std::string& path, const struct stat& link) {
  struct stat folder {};
  if (stat(Split(path).first.c_str(), &folder) != 0) return true;
  if (!(folder.st_mode & S_ISVTX) || !(folder.st_mode & S_IWOTH)) return true;
  const uid_t user = EffectiveUser();
  return link.st_uid == user || link.st_uid == folder.st_uid;
}

// The name a chain of links at path ends at, whether that file exists or not, every link in it
// checked by MayFollow; nothing (errno set) when a link may not be followed or the chain loops.
std::optional<std::string> FinalName(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    if (!MayFollow(path, link)) {
      errno = EACCES;
      return std::nullopt;
    }
    std::string target(4096, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    path = target[0] == '/' ? target : Split(path).first + "/" + target;
  }
  errno = ELOOP;
  return std::nullopt;
}

#ifndef __EMSCRIPTEN__
// The names of a file's extended attributes (its ACLs among them); empty where there are none
// or the system keeps none.
std::optional<std::vector<std::string>> AttributeNames(int fd) {
  std::vector<std::string> names;
  const ssize_t size = flistxattr(fd, nullptr, 0);
  if (size < 0) {
    if (errno == ENOTSUP) return names;
    return std::nullopt;
  }
  std::string list(static_cast<std::size_t>(size), '\0');
  const ssize_t got = flistxattr(fd, list.data(), list.size());
  if (got < 0) return std::nullopt;
  for (std::size_t i = 0; i < static_cast<std::size_t>(got);) {
    const std::size_t end = list.find('\0', i);
    names.push_back(list.substr(i, end - i));
    i = end + 1;
  }
  return names;
}
#endif

// Gives the temporary at fd everything of the old file at old that a write in place would keep:
// owner and group (first, since a change of owner clears the set-id bits), extended attributes
// and ACLs (the folder's default ACL taken off again), then the mode. False where any of it
// cannot be had: the old file is then written in place.
bool TakeOver(int fd, int old, const struct stat& id) {
#ifdef __EMSCRIPTEN__
  // Node's layer can neither give a file its owner back nor show its attributes.
  (void)fd, (void)old, (void)id;
  return false;
#else
  if (fchown(fd, id.st_uid, id.st_gid) != 0) return false;
  const auto wanted = AttributeNames(old);
  const auto present = AttributeNames(fd);
  if (!wanted || !present) return false;
  for (const std::string& name : *present) {
    if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() && fremovexattr(fd, name.c_str()) != 0)
      return false;
  }
  for (const std::string& name : *wanted) {
    const ssize_t size = fgetxattr(old, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = fgetxattr(old, name.c_str(), value.data(), value.size());
    if (got < 0 || fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) return false;
  }
  if (fchmod(fd, id.st_mode & 07777) != 0) return false;
  struct stat made {};
  return fstat(fd, &made) == 0 && made.st_uid == id.st_uid && made.st_gid == id.st_gid &&
         (made.st_mode & 07777) == (id.st_mode & 07777);
#endif
}

// Whether the file is a mount point of its own (a file bound over another), which no rename
// may replace.
bool MountPoint(const std::string& path, const struct stat& id) {
  struct stat folder {};
  if (stat(Split(path).first.c_str(), &folder) != 0 || folder.st_dev != id.st_dev) return true;
#if defined(STATX_ATTR_MOUNT_ROOT) && !defined(__EMSCRIPTEN__)
  struct statx x {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &x) == 0 && (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
      (x.stx_attributes & STATX_ATTR_MOUNT_ROOT)) {
    return true;
  }
#endif
  return false;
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
  // An output written where its file stands: the descriptor is kept to empty the file once
  // every output is open; a picture is gathered in memory and written only when it is kept.
  auto inPlace = [&stream](File& file, int fd) {
    file.direct_ = fd;
    file.inPlace_ = true;
    if (file.mode_ == Mode::Stream) {
      if (stream(file, fd)) return true;
      file.direct_ = -1;
      return false;
    }
    file.stream_ = open_memstream(&file.memory_, &file.memorySize_);
    return file.stream_ != nullptr;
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
    // A link is followed, so that the file it names is written and the link stays.
    struct stat link {};
    const bool linked = lstat(file.path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (linked) {
      const std::optional<std::string> final = FinalName(file.path_);
      if (!final) return refuse(file, errno);
      file.target_ = *final;
    } else {
      file.target_ = file.path_;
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
      // A dangling link stays a link: the file it names is made through it once every output
      // has passed the checks below.
      if (linked) {
        file.created_ = true;
        continue;
      }
    }
    // The file as the shell's > opens it, without emptying it yet: the kernel's own rules on
    // permissions and on files in shared folders apply.
    int old = -1;
    if (!file.fresh_) {
      old = open(file.target_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
      if (old < 0) return refuse(file, errno);
      if (fstat(old, &file.id_) != 0) {
        const int error = errno;
        close(old);
        return refuse(file, error);
      }
    }
    // The temporary is hidden beside the file, its name cut to stay within a name's limit. An
    // old file is replaced only when the temporary can be all that it is; else it is written
    // where it stands.
    const bool replace = file.fresh_ || (file.id_.st_nlink == 1 && !MountPoint(file.target_, file.id_));
    int fd2 = -1;
    if (replace) {
      std::string temporary = folder + "/." + name.substr(0, 200) + ".XXXXXX";
      Shield shield;
      fd2 = mkostemp(temporary.data(), O_CLOEXEC);
      if (fd2 >= 0) {
        file.temporary_ = temporary;
        Hold(file.temporary_);
      }
    }
    if (fd2 < 0 && file.fresh_) return refuse(file, errno);
    if (fd2 >= 0 && (file.fresh_ ? fchmod(fd2, NewFileMode()) == 0 : TakeOver(fd2, old, file.id_))) {
      if (old >= 0) close(old);
      if (!stream(file, fd2)) return refuse(file, errno);
      continue;
    }
    if (fd2 >= 0) {
      close(fd2);
      Shield shield;
      unlink(file.temporary_.c_str());
      Release(file.temporary_);
      file.temporary_.clear();
    }
    if (old < 0) return refuse(file, EACCES);
    if (!inPlace(file, old)) return refuse(file, errno);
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
  // Only now is any file made or emptied: the files named through dangling links are made as
  // > makes them, and the files written in place are emptied (a picture only when it is kept).
  for (File& file : files_) {
    if (!file.created_) continue;
    const int fd = open(file.path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      file.created_ = false;
      return refuse(file, errno);
    }
    fstat(fd, &file.id_);
    if (!inPlace(file, fd)) return refuse(file, errno);
  }
  for (File& file : files_) {
    if (file.direct_ >= 0 && file.mode_ == Mode::Stream && ftruncate(file.direct_, 0) != 0) return refuse(file, errno);
  }
  return true;
}

bool Set::Close(bool keepStreams, bool keepPicture, std::string& message) {
  bool good = true;
  // A file written in place has lost its old text: a failure says so.
  auto fail = [&](const File& file, int error, bool partly) {
    if (good)
      message =
          "cannot write " + Shown(file.path_) + ": " + Reason(error) + (partly ? "; the file is partly written" : "");
    good = false;
  };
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
    if (!file.Good()) fail(file, *file.error_, file.inPlace_ && file.mode_ == Mode::Stream);
  }
  for (File& file : files_) {
    const bool keep = good && (file.mode_ == Mode::Stream ? keepStreams : keepPicture);
    if (file.inPlace_ && file.mode_ == Mode::Picture) {
      // The picture gathered in memory replaces the old text only now.
      if (keep) {
        const char* at = file.memory_;
        std::size_t left = file.memorySize_;
        errno = 0;
        bool written = ftruncate(file.direct_, 0) == 0;
        while (written && left > 0) {
          const ssize_t count = write(file.direct_, at, left);
          if (count < 0 && errno == EINTR) continue;
          written = count > 0;
          if (written) at += count, left -= static_cast<std::size_t>(count);
        }
        if (!written) fail(file, errno, true);
      }
      if (close(file.direct_) != 0 && keep && good) fail(file, errno, true);
      file.direct_ = -1;
      std::free(file.memory_);
      file.memory_ = nullptr;
    }
    if (file.created_ && keep) file.created_ = false;
    if (file.temporary_.empty()) continue;
    Shield shield;
    if (keep && std::rename(file.temporary_.c_str(), file.target_.c_str()) != 0) {
      fail(file, errno, false);
      unlink(file.temporary_.c_str());
    } else if (!keep) {
      unlink(file.temporary_.c_str());
    }
    Release(file.temporary_);
    file.temporary_.clear();
  }
  // A file made through a dangling link for a picture that is not kept goes again.
  Abandon();
  return good;
}

void Set::Abandon() {
  for (File& file : files_) {
    if (file.stream_ && !file.shared_) std::fclose(file.stream_);
    if (file.stream_ && file.shared_) std::fflush(file.stream_);
    file.stream_ = nullptr;
    if (file.mode_ == Mode::Picture && file.direct_ >= 0) close(file.direct_);
    file.direct_ = -1;
    std::free(file.memory_);
    file.memory_ = nullptr;
    if (file.created_) {
      struct stat now {};
      if (lstat(file.target_.c_str(), &now) == 0 && now.st_ino == file.id_.st_ino && now.st_dev == file.id_.st_dev)
        unlink(file.target_.c_str());
      file.created_ = false;
    }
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
