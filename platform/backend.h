// The few hooks a backend implements, and what the shared layer offers back to backends and
// runners. Exactly one backend is linked into each executable: the window (backends/sdl) for
// vdp, the page (backends/web) for vdp in the browser, the script (backends/script) for
// vdp-script, vdp-script.js on Node and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace backend {

// Starts the display; returns 0 or a negative graphics result.
int OpenGraphics();
void CloseGraphics();

// One query of the mouse (driver function 3): the button bits (bit 0 left, 1 right, 2 middle)
// and the screen position, reported together. The scripted backend's clock.
struct MouseState {
  std::uint16_t buttons = 0, column = 0, row = 0;
};
MouseState PollMouse();
void ShowCursor(bool visible);

// Blocks until a key code is queued or Ctrl-Break is noted (platform::PushKey, NoteBreak).
void WaitForKey();
// A chance to collect input without blocking (the key test calls it).
void PollKeys();

// The speaker's tone in hertz; 0 turns it off.
void Tone(unsigned hertz);
void Sleep(unsigned milliseconds);

// Switches the display between full screen and its usual size (the strip's control and the
// window's F11); nothing where there is no such choice.
void ToggleFullScreen();

}  // namespace backend

namespace platform {

// The one key queue, fed by the backends.
void PushKey(std::uint8_t code);
void NoteBreak();
bool KeyWaiting();
// Where a Ctrl-Break is noted, acts on it as the key read does (the waiting keys dropped, "^C",
// exit code 255); returns when none is. For a backend whose break must not wait for a key read.
void EndOnBreak();
// The key codes queued and not yet read.
std::size_t KeysQueued();

// Set whenever a drawing service changes the screen or the palette; backends clear it after
// showing the screen.
extern bool screenChanged;

// Every visible event, one line each, in order; handed to the log only while one is attached
// (nullptr detaches it).
void AttachEventLog(std::function<void(const std::string&)> log);
void LogEvent(std::string line);
bool Logging();

// What to do instead, said once on standard error by a backend that found no display, when the
// program then waits for a key from the terminal (after its own report). Set by the runner.
void SetNoDisplayNote(std::string note);
void SayNoDisplayNote();

// The errno of the first write to standard output (the text screen) that failed; 0 if none.
int TextScreenError();

// What MemAvail reports instead of the machine's free memory.
void SetFreeMemory(std::optional<std::int32_t> bytes);

// The machine's free memory in bytes: MemAvailable of the meminfo file, else MemFree + Cached
// of it, else what sysinfo calls free.
std::int64_t SystemFreeMemory(const char* meminfoPath);

// Puts every service back to its state before the program starts (a runner calls it before
// each run, so that one process can run the program many times).
void ResetServices();

}  // namespace platform
