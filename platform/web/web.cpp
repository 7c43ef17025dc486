// Browser backend: shows the 640x480 screen of palette indices on the page's canvas and feeds
// the key queue and the mouse state from the page's events. The program's logic blocks (the
// key read, the waits, the main loop that never returns), so the build is made with Asyncify:
// every few milliseconds a poll yields to the browser, which then runs its events and paints.
// The page (vdp.html) supplies the few JavaScript functions called here as Module.vdp*.
#include <emscripten.h>
#include <emscripten/heap.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/web/keymap.h"

namespace {

// Pacing, as in the window: the clock is read once every kPollsPerClockCheck polls.
constexpr int kPollsPerClockCheck = 64;
constexpr double kYieldInterval = 8;     // ms of running between yields to the browser
constexpr double kPresentInterval = 16;  // ms between repaints while pixels change
constexpr int kWaitSliceMs = 10;         // one sleep while a key is awaited

int countdown = kPollsPerClockCheck;
double polls = 0;  // mouse polls so far: one per accepted step while the plot runs
double lastYield = 0;
double lastPresent = 0;
bool shown = false;  // graphics are on
std::uint8_t rgba[ScreenWidth * ScreenHeight * 4];
std::uint32_t shownRgb[16];
bool repaintAll = true;

using backend::MouseState;
MouseState mouse;   // what the polls report
MouseState latest;  // after the last event handled
// Button changes not yet reported, oldest first, so a click within one yield is still seen.
constexpr int kPendingMax = 32;
MouseState pending[kPendingMax];
int pendingFirst = 0, pendingCount = 0;

EM_JS(void, PutImage, (const std::uint8_t* pixels, int width, int height),
      { Module.vdpPutImage(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height); });
EM_JS(void, StartTone, (unsigned hertz), { Module.vdpTone(hertz); });
EM_JS(void, SetCursor, (int visible), { Module.vdpCursor(visible); });
EM_JS(void, SaveCanvas, (), { Module.vdpSave(); });
// Writes the canvas pixel under the pointer at client position (x, y) to column and row.
EM_JS(void, ToPixel, (double x, double y, std::uint16_t* column, std::uint16_t* row), {
  const p = Module.vdpToPixel(x, y);
  HEAPU16[column >> 1] = p[0];
  HEAPU16[row >> 1] = p[1];
});
// A yield to the browser that returns as soon as it has run its pending events (a message
// task, not a timer, which browsers delay by 4 ms when nested).
EM_ASYNC_JS(void, Yield, (), { await Module.vdpYield(); });

void Present() {
  lastPresent = emscripten_get_now();
  platform::screenChanged = false;
  const Screen screen = CurrentScreen();
  std::uint32_t table[16];
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = ShownColor(i);
    shownRgb[i] = rgb;
    // RGBA bytes in memory order, opaque.
    table[i] = 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  }
  auto* out = reinterpret_cast<std::uint32_t*>(rgba);
  for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) out[i] = table[screen.pixels[i] & 15];
  repaintAll = false;
  PutImage(rgba, ScreenWidth, ScreenHeight);
  // The instrument strip goes here once the shared code draws it: its palette-index buffer
  // expanded the same way and put into the page's #instruments, its controls hit-tested there.
}

bool PaletteChanged() {
  for (int i = 0; i < 16; ++i) {
    if (ShownColor(i) != shownRgb[i]) return true;
  }
  return false;
}

void PresentIfChanged() {
  if (repaintAll || platform::screenChanged || PaletteChanged()) Present();
}

void QueueMouse(const MouseState& state) {
  latest = state;
  if (pendingCount == 0 && state.buttons == mouse.buttons) {
    mouse = state;
    return;
  }
  if (pendingCount > 0) {
    MouseState& last = pending[(pendingFirst + pendingCount - 1) % kPendingMax];
    if (last.buttons == state.buttons || pendingCount == kPendingMax) {
      last = state;
      return;
    }
  }
  pending[(pendingFirst + pendingCount) % kPendingMax] = state;
  ++pendingCount;
}

std::uint16_t ButtonBit(unsigned short button) {
  switch (button) {
    case 0:
      return 1;
    case 2:
      return 2;
    case 1:
      return 4;
    default:
      return 0;
  }
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
  if (!shown) return EM_FALSE;
  const webkeys::Output out =
      webkeys::KeyDown({e->code, e->key, e->shiftKey != 0, e->ctrlKey != 0, e->altKey != 0, e->repeat != 0});
  for (const char code : out.codes) platform::PushKey(static_cast<std::uint8_t>(code));
  if (out.ctrlBreak) platform::NoteBreak();
  if (out.printScreen) SaveCanvas();
  return out.Handled() ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (!shown) return EM_FALSE;
  MouseState state = latest;
  ToPixel(e->clientX, e->clientY, &state.column, &state.row);
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) state.buttons |= ButtonBit(e->button);
  if (type == EMSCRIPTEN_EVENT_MOUSEUP) state.buttons &= ~ButtonBit(e->button);
  QueueMouse(state);
  return EM_FALSE;
}

void GiveWay() {
  Yield();
  lastYield = emscripten_get_now();
}

void Service() {
  countdown = kPollsPerClockCheck;
  polls += kPollsPerClockCheck;
  if (!shown) return;
  const double now = emscripten_get_now();
  if (now - lastYield < kYieldInterval) return;
  if (repaintAll || (platform::screenChanged && now - lastPresent >= kPresentInterval)) Present();
  GiveWay();
}

// What the browser offers the heap, as the program's free memory.
std::int32_t HeapLeft() {
  const double left = static_cast<double>(emscripten_get_heap_max()) - reinterpret_cast<std::uintptr_t>(sbrk(0));
  return static_cast<std::int32_t>(std::clamp(left, 0.0, double{std::numeric_limits<std::int32_t>::max()}));
}

}  // namespace

// The page's Ctrl+Break button.
extern "C" EMSCRIPTEN_KEEPALIVE void vdp_break() { platform::NoteBreak(); }
// The polls so far, for the page's speed figure.
extern "C" EMSCRIPTEN_KEEPALIVE double vdp_polls() { return polls; }

namespace backend {

int OpenGraphics() {
  platform::SetFreeMemory(HeapLeft());
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnKeyDown);
  emscripten_set_mousedown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnMouse);
  shown = true;
  repaintAll = true;
  mouse = latest = {};
  pendingCount = 0;
  lastYield = lastPresent = emscripten_get_now();
  return grOk;
}

void CloseGraphics() {
  if (shown) PresentIfChanged();
  shown = false;
}

MouseState PollMouse() {
  if (--countdown == 0) Service();
  if (pendingCount != 0) {
    mouse = pending[pendingFirst];
    pendingFirst = (pendingFirst + 1) % kPendingMax;
    --pendingCount;
  }
  return mouse;
}

void ShowCursor(bool visible) { SetCursor(visible ? 1 : 0); }

void WaitForKey() {
  // The page's key events come in while the program sleeps; the mouse counts as it is then.
  while (!platform::KeyWaiting()) {
    PresentIfChanged();
    emscripten_sleep(kWaitSliceMs);
    mouse = latest;
    pendingCount = 0;
  }
  lastYield = emscripten_get_now();
}

void PollKeys() {
  if (--countdown == 0) Service();
}

void Tone(unsigned hertz) { StartTone(hertz); }

void Sleep(unsigned milliseconds) {
  PresentIfChanged();
  emscripten_sleep(milliseconds);
  lastYield = emscripten_get_now();
}

}  // namespace backend
