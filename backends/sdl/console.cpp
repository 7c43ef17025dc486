// The terminal side of the window backend: SIGINT as Ctrl-Break, and the key read that ends
// the graphics start-up report when no window could be opened. A key that sends several bytes
// (an arrow's escape sequence, a UTF-8 letter) counts once: its first byte is the key code.
#include "backends/sdl/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace console {
namespace {

volatile std::sig_atomic_t breakSignal = 0;

void OnInterrupt(int) { breakSignal = 1; }

// Bounds how long a SIGINT that lands just before a wait goes unseen.
constexpr int kWaitSliceMs = 100;

// Waits for input on stdin; false when a SIGINT came first.
bool WaitReadable() {
  for (;;) {
    if (breakSignal) return false;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&fd, 1, kWaitSliceMs);
    if (ready > 0) return true;  // readable, at its end, or broken: the read tells which
    if (ready < 0 && errno != EINTR) return true;
  }
}

std::optional<std::uint8_t> ReadByte() {
  if (!WaitReadable()) return std::nullopt;
  unsigned char byte = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) {
      if (breakSignal) return std::nullopt;
      continue;
    }
    return 13;
  }
}

}  // namespace

void InstallBreakHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked wait returns and looks at the flag
  sigaction(SIGINT, &action, nullptr);
}

bool TakeBreak() {
  if (!breakSignal) return false;
  breakSignal = 0;
  return true;
}

std::optional<std::uint8_t> ReadKey() {
  termios saved{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return ReadByte();
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // ISIG stays: Ctrl+C is still a SIGINT
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  const std::optional<std::uint8_t> key = ReadByte();
  if (key) {
    // The rest of the same key's bytes, already there, go with it.
    raw.c_cc[VMIN] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char rest[16];
    while (read(STDIN_FILENO, rest, sizeof rest) > 0) {
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return key;
}

}  // namespace console
