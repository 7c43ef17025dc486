// The few hooks a backend implements, and what the shared layer offers back to backends and
// runners. Exactly one backend is linked into each executable: the window (platform/sdl) for
// vdp, the script (platform/script) for vdp-script and the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backend {

// Starts the display; returns 0 or a negative graphics result.
int OpenGraphics();
void CloseGraphics();

// One query of the mouse button bits (driver function 3); the scripted backend's clock.
std::uint16_t PollButtons();
std::uint16_t MouseColumn();
std::uint16_t MouseRow();
void ShowCursor(bool visible);

// Blocks until a key code is queued or Ctrl-Break is noted (platform::PushKey, NoteBreak).
void WaitForKey();
// A chance to collect input without blocking (the key test calls it).
void PollKeys();

void ToneOn(unsigned hertz);
void ToneOff();
void Sleep(unsigned milliseconds);

}  // namespace backend

namespace platform {

// The one key queue, fed by the backends.
void PushKey(std::uint8_t code);
void NoteBreak();
bool KeyWaiting();

// Set whenever a drawing service changes the screen or the palette; backends clear it after
// showing the screen.
extern bool screenChanged;

// Every visible event, one line each, in order; recorded only while a log is attached.
void AttachEventLog(std::vector<std::string>* log);
void LogEvent(std::string line);
bool Logging();

// What MemAvail reports instead of the machine's free memory.
void SetFreeMemory(std::optional<std::int32_t> bytes);

// Puts every service back to its state before the program starts (a runner calls it before
// each run, so that one process can run the program many times).
void ResetServices();

}  // namespace platform
