/*
 * Runs programs on a private X server and collects what they print, draw and exit with.
 * XServer::Start yields the display name on which an XClient is opened, and Process runs a program
 * whose output goes to two files that are read back later. In both Process and XServer a pid_
 * above zero means a child still to be reaped; Reap waits for it within a limit and Kill ends it
 * for certain. XClient watches from outside, over its own connection.
 */
#include "tests/window/x11_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

std::optional<Image> ReadPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  // Set between the two libpng calls: the first has read only the header, and the second converts
  // to this format, whose size PNG_IMAGE_SIZE needs.
  png.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(png));
  // A row stride of 0 packs the rows without padding, which the 3 * i indexing below relies on.
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < image.rgb.size(); ++i) {
    // Bytes 12 34 56 (hex) become 0x123456.
    image.rgb[i] = static_cast<std::uint32_t>(bytes[3 * i]) << 16 | static_cast<std::uint32_t>(bytes[3 * i + 1]) << 8 |
                   bytes[3 * i + 2];
  }
  return image;
}

bool Installed(const std::string& program) { return Shell("command -v " + program + " >/dev/null", 10).status == 0; }

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Waits for a child without blocking past the deadline; the exit code or nothing.
std::optional<int> Reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // A child ended by SIGKILL (9) gives 137, as a shell would report it.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0) return -1;
    // Checked after waitpid, so even a limit of zero polls the child once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// SIGKILL cannot be caught, so the blocking waitpid that follows comes back and leaves no zombie.
void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

Process::~Process() {
  if (pid_ > 0) Kill(pid_);
}

bool Process::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir,
                    const std::string& input) {
  if (pid_ > 0) Kill(pid_);
  outPath_ = dir + "/vdp.stdout";
  errPath_ = dir + "/vdp.stderr";
  int in[2];
  if (pipe(in) != 0) return false;
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    close(in[0]);
    // The child must drop its copy of the write end, or its standard input would never reach end
    // of file.
    close(in[1]);
    // Both files are opened before chdir, because a relative dir has to be resolved from the
    // parent's directory.
    const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // _exit skips the exit handlers and stdio buffers copied from the parent. Codes 126 and 127
    // reach the caller through Wait.
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (const std::string& entry : env) {
      // Splits at the first '=', so A=b=c sets A to b=c.
      const std::size_t equals = entry.find('=');
      if (equals == std::string::npos) {
        unsetenv(entry.c_str());
      } else {
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
      }
    }
    std::vector<char*> args;
    // execv does not search PATH, and a relative argv[0] is resolved after the chdir. The pointers
    // borrow from argv, and the list must end in null.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  // The input is written before Start returns, so text larger than the pipe's buffer waits here
  // until the child reads.
  if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    close(in[1]);
    return false;
  }
  close(in[1]);
  return true;
}

std::optional<int> Process::Wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const std::optional<int> code = Reap(pid_, limit);
  // Once reaped, the number may be given to another process, so Signal and the destructor must no
  // longer use it. After a timeout it is kept and Wait can be called again.
  if (code) pid_ = -1;
  return code;
}

void Process::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

std::string Process::Stdout() const { return Slurp(outPath_); }
std::string Process::Stderr() const { return Slurp(errPath_); }

ShellResult Shell(const std::string& command, int timeoutSeconds) {
  // At the limit timeout sends TERM, then KILL 2 seconds later; a command ended by TERM shows up
  // as status 124. The command sits in single quotes, so it must contain none itself.
  const std::string line = "timeout -k 2 " + std::to_string(timeoutSeconds) + " sh -c '" + command + "' 2>/dev/null";
  std::FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  char buffer[256];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

XServer::~XServer() { Stop(); }

void XServer::Stop() {
  if (pid_ > 0) {
    // SIGTERM first lets the server remove its lock file and socket; KILL follows only after 5
    // seconds.
    kill(pid_, SIGTERM);
    if (!Reap(pid_, std::chrono::seconds(5))) Kill(pid_);
    pid_ = -1;
  }
}

bool XServer::Start(int width, int height, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "cannot make a pipe";
    return false;
  }
  pid_ = fork();
  if (pid_ < 0) {
    error = "cannot fork";
    return false;
  }
  if (pid_ == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // The pipe's write end stays open across exec, so the server can be told its number.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's copy closed, a server that exits early ends the read at once instead of
  // using up the 20 seconds.
  close(fds[1]);
  // The server writes its display number once it is ready for clients.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The number may arrive in pieces, such as "9" then "9\n"; only the newline shows it is
  // complete.
  while (number.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{fds[0], POLLIN, 0};
    char buffer[16];
    ssize_t got = 0;
    // The time left is worked out anew on each pass, so the limit covers the whole wait. On
    // failure pid_ stays set, and Stop still ends the child.
    if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0 ||
        (got = read(fds[0], buffer, sizeof buffer)) <= 0) {
      close(fds[0]);
      error = "Xvfb did not start";
      return false;
    }
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  number.resize(number.find('\n'));
  display_.clear();
  display_.push_back(':');
  display_.append(number);
  return true;
}

namespace {
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

XClient::XClient(const std::string& display) {
  // Xlib's default handler exits the process on an error, such as a window that has just vanished.
  // The replacement is process-wide, and failures then show in the return values.
  XSetErrorHandler(IgnoreXError);
  display_ = XOpenDisplay(display.c_str());
}

XClient::~XClient() {
  if (display_) XCloseDisplay(display_);
}

std::optional<Image> XClient::Capture(unsigned long window) {
  XWindowAttributes attributes{};
  if (!display_ || !XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
  XImage* shot = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!shot) return std::nullopt;
  // Each channel by its mask, scaled to 8 bits.
  auto channel = [](unsigned long pixel, unsigned long mask) -> std::uint32_t {
    // A zero mask would keep the shift loop below from ever ending.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // For mask 0xF800 the shift is 11 and top is 31, so a channel value of 16 becomes 16 * 255 /
    // 31 = 131.
    const unsigned long top = mask >> shift;
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / top);
  };
  Image image;
  image.width = attributes.width;
  image.height = attributes.height;
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      image.rgb[static_cast<std::size_t>(y) * image.width + x] = channel(pixel, shot->red_mask) << 16 |
                                                                 channel(pixel, shot->green_mask) << 8 |
                                                                 channel(pixel, shot->blue_mask);
    }
  }
  XDestroyImage(shot);
  return image;
}

bool XClient::RequestClose(unsigned long window) {
  if (!display_) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask delivers the message to the client that created the window. True means
  // only that it was sent; closing is up to that client.
  const bool sent = XSendEvent(display_, window, False, NoEventMask, &event) != 0;
  // Xlib buffers requests, so without the flush the message could sit unsent.
  XFlush(display_);
  return sent;
}

std::string XClient::Property(unsigned long window, const std::string& name) {
  if (!display_) return "";
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display_, name.c_str(), False);
  // The length counts 32-bit units, so up to 256 KiB is read. A missing property succeeds with
  // type None.
  if (XGetWindowProperty(display_, window, property, 0, 1 << 16, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) != Success ||
      type == None) {
    if (data) XFree(data);
    return "";
  }
  char* typeName = XGetAtomName(display_, type);
  std::string text = std::string(typeName ? typeName : "?") + " ";
  if (typeName) XFree(typeName);
  // Only 8-bit data is text; for other formats the result is the type name and a space.
  if (format == 8) text.append(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return text;
}

std::pair<int, int> XClient::MinimumSize(unsigned long window) {
  if (!display_) return {0, 0};
  XSizeHints hints{};
  long supplied = 0;
  // min_width and min_height mean something only when the PMinSize flag is set.
  if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize)) return {0, 0};
  return {hints.min_width, hints.min_height};
}
