// Keyboard queue, mouse driver calls, speaker, heap, text screen, program end and the event log.
#ifdef __linux__
#include <sys/sysinfo.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <limits>

#include "platform/backend.h"
#include "platform/cp866.h"
#include "platform/platform.h"

namespace platform {
void ResetGraphics();
}

namespace {

std::deque<std::uint8_t> keys;
bool breakNoted = false;
std::function<void(const std::string&)> eventLog;
backend::MouseState lastPoll;  // what the latest mouse poll reported
std::optional<std::int32_t> freeMemory;
std::string consoleLine;    // the text screen's current line, for the log
int textScreenError = 0;    // errno of the first failed write to standard output
std::string noDisplayNote;  // said at most once, then emptied

void NoteTextScreenError() {
  if (textScreenError == 0) textScreenError = errno != 0 ? errno : EIO;
}

// The machine's free memory, capped to what a signed 32-bit count holds.
std::int32_t MachineFreeMemory() {
  const std::int64_t bytes = platform::SystemFreeMemory("/proc/meminfo");
  return bytes > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                          : static_cast<std::int32_t>(bytes);
}

}  // namespace

namespace platform {

void PushKey(std::uint8_t code) { keys.push_back(code); }
void NoteBreak() { breakNoted = true; }
bool KeyWaiting() { return !keys.empty() || breakNoted; }
std::size_t KeysQueued() { return keys.size(); }

void EndOnBreak() {
  if (!breakNoted) return;
  // Ctrl-Break acts at the key read: waiting keys are dropped and the program ends at once.
  keys.clear();
  breakNoted = false;
  WriteText("^C");
  WriteLn();
  Halt(255);
}

void AttachEventLog(std::function<void(const std::string&)> log) { eventLog = std::move(log); }

bool Logging() { return static_cast<bool>(eventLog); }

void LogEvent(std::string line) {
  if (eventLog) eventLog(line);
}

void SetFreeMemory(std::optional<std::int32_t> bytes) { freeMemory = bytes; }

int TextScreenError() { return textScreenError; }

void SetNoDisplayNote(std::string note) { noDisplayNote = std::move(note); }

void SayNoDisplayNote() {
  if (noDisplayNote.empty()) return;
  std::fputs(noDisplayNote.c_str(), stderr);
  noDisplayNote.clear();
}

std::int64_t SystemFreeMemory(const char* meminfoPath) {
  std::ifstream meminfo(meminfoPath);
  std::string name;
  long long kib = 0;
  std::optional<long long> available, free, cached;
  while (meminfo >> name >> kib) {
    if (name == "MemAvailable:") available = kib;
    if (name == "MemFree:") free = kib;
    if (name == "Cached:") cached = kib;
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  if (available) return *available * 1024;
  // Kernels before 3.14 have no MemAvailable line, and a partial /proc may have no file.
  if (free) return (*free + cached.value_or(0)) * 1024;
#ifdef __linux__
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return static_cast<std::int64_t>(info.freeram + info.bufferram) * info.mem_unit;
#else
  return 0;  // the browser has no system to ask
#endif
}

void ResetServices() {
  ResetGraphics();
  keys.clear();
  breakNoted = false;
  consoleLine.clear();
  lastPoll = {};
}

}  // namespace platform

std::uint8_t ReadKey() {
  while (keys.empty() && !breakNoted) backend::WaitForKey();
  platform::EndOnBreak();
  const std::uint8_t code = keys.front();
  keys.pop_front();
  return code;
}

bool KeyPressed() {
  backend::PollKeys();
  return !keys.empty() || breakNoted;
}

void MouseReset() {
  backend::ShowCursor(false);
  platform::LogEvent("cursor-off");
}

void MouseShow() {
  backend::ShowCursor(true);
  platform::LogEvent("cursor-on");
}

void MouseHide() {
  backend::ShowCursor(false);
  platform::LogEvent("cursor-off");
}

// The position queries report where the latest poll of the buttons found the mouse, so a
// click is read where it was made, whatever the mouse did after it.
std::uint16_t MouseButtons() {
  lastPoll = backend::PollMouse();
  return lastPoll.buttons;
}
std::uint16_t MouseX() { return lastPoll.column; }
std::uint16_t MouseY() { return lastPoll.row; }

void Sound(unsigned hertz) {
  platform::LogEvent("tone " + std::to_string(hertz));
  backend::Tone(hertz);
}

void NoSound() {
  platform::LogEvent("notone");
  backend::Tone(0);
}

void Delay(unsigned milliseconds) {
  platform::LogEvent("delay " + std::to_string(milliseconds));
  backend::Sleep(milliseconds);
}

std::int32_t MemAvail() { return freeMemory ? *freeMemory : MachineFreeMemory(); }

void* GetMem(std::uint16_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) std::abort();
  return block;
}

void FreeMem(void* block, std::uint16_t) { std::free(block); }

void WriteText(std::string_view text) {
  consoleLine.append(text);
  const std::string utf8 = cp866::ToUtf8(text);
  if (std::fwrite(utf8.data(), 1, utf8.size(), stdout) != utf8.size()) NoteTextScreenError();
}

void WriteLn() {
  if (std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) NoteTextScreenError();
  platform::LogEvent("console " + cp866::ToUtf8(consoleLine));
  consoleLine.clear();
}

void Halt(int code) {
  std::fflush(stdout);
  platform::LogEvent("exit " + std::to_string(code));
  throw ProgramExit{code};
}
