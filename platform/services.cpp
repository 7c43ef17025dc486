// Keyboard queue, mouse driver calls, speaker, heap, text screen, program end and the event log.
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
std::vector<std::string>* eventLog = nullptr;
std::optional<std::int32_t> freeMemory;
std::string consoleLine;  // the text screen's current line, for the log

// MemAvailable of /proc/meminfo, capped to what a signed 32-bit count holds.
std::int32_t MachineFreeMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  long long kib = 0;
  while (meminfo >> name >> kib) {
    if (name == "MemAvailable:") break;
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    kib = 0;
  }
  const long long bytes = kib * 1024;
  return bytes > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                          : static_cast<std::int32_t>(bytes);
}

}  // namespace

namespace platform {

void PushKey(std::uint8_t code) { keys.push_back(code); }
void NoteBreak() { breakNoted = true; }
bool KeyWaiting() { return !keys.empty() || breakNoted; }

void AttachEventLog(std::vector<std::string>* log) { eventLog = log; }

bool Logging() { return eventLog != nullptr; }

void LogEvent(std::string line) {
  if (eventLog) eventLog->push_back(std::move(line));
}

void SetFreeMemory(std::optional<std::int32_t> bytes) { freeMemory = bytes; }

void ResetServices() {
  ResetGraphics();
  keys.clear();
  breakNoted = false;
  consoleLine.clear();
}

}  // namespace platform

std::uint8_t ReadKey() {
  while (keys.empty() && !breakNoted) backend::WaitForKey();
  if (breakNoted) {
    // Ctrl-Break acts at the key read: waiting keys are dropped and the program ends at once.
    keys.clear();
    breakNoted = false;
    WriteText("^C");
    WriteLn();
    Halt(255);
  }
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

std::uint16_t MouseButtons() { return backend::PollButtons(); }
std::uint16_t MouseX() { return backend::MouseColumn(); }
std::uint16_t MouseY() { return backend::MouseRow(); }

void Sound(unsigned hertz) {
  platform::LogEvent("tone " + std::to_string(hertz));
  backend::ToneOn(hertz);
}

void NoSound() {
  platform::LogEvent("notone");
  backend::ToneOff();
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
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void WriteLn() {
  std::fputc('\n', stdout);
  std::fflush(stdout);
  platform::LogEvent("console " + cp866::ToUtf8(consoleLine));
  consoleLine.clear();
}

void Halt(int code) {
  std::fflush(stdout);
  platform::LogEvent("exit " + std::to_string(code));
  throw ProgramExit{code};
}
