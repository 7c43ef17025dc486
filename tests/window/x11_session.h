// What the window tests drive vdp with: a private X server, processes with time limits, shell
// commands (xdotool), screenshots of a window and pictures read from PNG files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row

  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

// An RGB picture from a PNG file; nothing when it cannot be read.
std::optional<Image> ReadPng(const std::string& path);

// Whether a program of that name is on the PATH.
bool Installed(const std::string& program);

// A child process with its output collected; killed when the object goes away.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  // Starts argv[0] (a path) in dir. Each entry of env is NAME=VALUE to set or NAME alone to
  // remove. Standard input is the text given, then its end; stdout and stderr go to files.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir,
             const std::string& input = "");
  // The exit code (128 + the signal for a killed process), or nothing when the time ran out.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  void Signal(int signal) const;
  bool Running() const { return pid_ > 0; }
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  std::string outPath_, errPath_;
};

// Runs a shell command with a time limit; its exit status (-1 when it did not end) and stdout.
struct ShellResult {
  int status;
  std::string out;
};
ShellResult Shell(const std::string& command, int timeoutSeconds = 20);

// Xvfb on a display number of its own choosing, with one screen of the given size.
class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer();

  bool Start(int width, int height, std::string& error);
  // Ends the server, as when the desktop session goes away under its clients.
  void Stop();
  const std::string& Display() const { return display_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A connection to an X server, to look at and close other clients' windows.
class XClient {
 public:
  explicit XClient(const std::string& display);
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  ~XClient();

  bool Connected() const { return display_ != nullptr; }
  // The window's contents as the server shows them; nothing when it cannot be read.
  std::optional<Image> Capture(unsigned long window);
  // Asks the window to close, as a window manager's close button does.
  bool RequestClose(unsigned long window);
  // A property of the window as "TYPE value" (TYPE the name of its type, e.g. UTF8_STRING);
  // empty when the window has no such property.
  std::string Property(unsigned long window, const std::string& name);
  // The smallest size the window asks the window manager for, {0, 0} when none.
  std::pair<int, int> MinimumSize(unsigned long window);

 private:
  struct _XDisplay* display_ = nullptr;
};
