// Browser backend: shows the 640x480 screen of palette indices on the page's canvas and feeds
// the key queue and the mouse state from the page's events. The program's logic blocks (the
// key read, the waits, the main loop that never returns), so the build is made with Asyncify:
// every few milliseconds a poll yields to the browser, which then runs its events and paints.
// The page (vdp.html) supplies the few JavaScript functions called here as Module.vdp*. Below
// the screen the page shows the instrument strip (not in the embed mode), with its controls of
// the plot's speed; the poll keeps that speed (platform/pacing).
#include <emscripten.h>
#include <emscripten/heap.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "app/observer.h"
#include "instruments/reference_cycle.h"
#include "instruments/strip.h"
#include "model/state.h"
#include "platform/backend.h"
#include "platform/mouse_queue.h"
#include "platform/pacing.h"
#include "platform/platform.h"
#include "platform/web/keymap.h"
#include "platform/web/page.h"

namespace {

// Pacing, as in the window: the clock is read once every kPollsPerClockCheck polls.
constexpr int kPollsPerClockCheck = 64;
constexpr double kYieldInterval = 8;     // ms of running between yields to the browser
constexpr double kPresentInterval = 16;  // ms between repaints while pixels change
constexpr int kWaitSliceMs = 10;         // one sleep while a key is awaited, or while paced
constexpr double kTrueCycleDelay = 50;   // ms the strip says "computing..." before it is computed

int countdown = kPollsPerClockCheck;
// Mouse polls so far: one per accepted step while the plot runs (the key polls between them are
// not counted).
double polls = 0;
double lastYield = 0;
double lastPresent = 0;
bool shown = false;  // graphics are on
std::uint8_t rgba[ScreenWidth * ScreenHeight * 4];
std::uint32_t shownRgb[16];
bool repaintAll = true;

using backend::MouseState;
// Button changes not yet reported are kept, so a click within one yield is still seen.
MouseQueue mouse;

// The instrument strip: drawn by the shared code into palette indices, put on the page's strip
// canvas when it changed.
bool stripOn = false;  // the page shows it
std::uint8_t stripPixels[strip::kWidth * strip::kHeight];
std::uint8_t stripShown[strip::kWidth * strip::kHeight];
std::uint8_t stripRgba[strip::kWidth * strip::kHeight * 4];
bool stripValid = false;
double lastStrip = 0;
double trueCycleDue = 0;  // when the true cycle the strip waits for is computed; 0: none waits
strip::Pointer pointer;
std::uint16_t stripButtons = 0;  // buttons pressed on the strip, whose releases are its own too
// Steps per second over the last half second or more, from the instruments' step count.
double measured = 0, measuredSince = 0;
std::uint64_t measuredSteps = 0;
// The clock for pacing (ns): read every kPollsPerClockCheck polls and after every wait, not at
// every step (a call out to the page).
std::int64_t clockNs = 0;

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
EM_JS(int, StripShown, (), { return Module.vdpStripShown() ? 1 : 0; });
EM_JS(void, PutStrip, (const std::uint8_t* pixels, int width, int height),
      { Module.vdpPutStrip(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height); });
// Whether client position (x, y) lies on the screen's canvas.
EM_JS(int, OverScreen, (double x, double y), { return Module.vdpOverScreen(x, y) ? 1 : 0; });
// Whether client position (x, y) lies on the strip; if so, writes the strip pixel there.
EM_JS(int, StripPixel, (double x, double y, std::int16_t* column, std::int16_t* row), {
  const p = Module.vdpStripPixel(x, y);
  if (!p) return 0;
  HEAP16[column >> 1] = p[0];
  HEAP16[row >> 1] = p[1];
  return 1;
});

std::int64_t Nanoseconds(double ms) { return static_cast<std::int64_t>(ms * 1e6); }

// RGBA bytes in memory order, opaque.
std::uint32_t Rgba(std::uint32_t rgb) {
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

void MeasureSpeed(double now) {
  const std::uint64_t steps = strip::Live().TotalSteps();
  if (measuredSince == 0 || steps < measuredSteps) {
    measuredSince = now;
    measuredSteps = steps;
  } else if (now - measuredSince >= 500) {
    measured = static_cast<double>(steps - measuredSteps) * 1000.0 / (now - measuredSince);
    measuredSince = now;
    measuredSteps = steps;
  }
}

// Draws the strip afresh and puts it on the page if it changed.
void PresentStrip(double now) {
  lastStrip = now;
  MeasureSpeed(now);
  strip::Render(stripPixels, strip::Live(), pointer, {pacing::Rate(), measured, pacing::Paused()});
  // Without threads the true cycle is computed here, on the program's time: first the strip
  // shows that it is being computed, then, a few repaints later, the plot stands for it.
  if (instruments::PeekReferenceCycle(state.K)) {
    trueCycleDue = 0;
  } else if (trueCycleDue == 0) {
    trueCycleDue = now + kTrueCycleDelay;
  }
  if (stripValid && std::memcmp(stripPixels, stripShown, sizeof stripShown) == 0) return;
  std::memcpy(stripShown, stripPixels, sizeof stripShown);
  stripValid = true;
  std::uint32_t table[16];
  for (int i = 0; i < 16; ++i) table[i] = Rgba(StandardColor(i));
  auto* out = reinterpret_cast<std::uint32_t*>(stripRgba);
  for (int i = 0; i < strip::kWidth * strip::kHeight; ++i) out[i] = table[stripPixels[i] & 15];
  PutStrip(stripRgba, strip::kWidth, strip::kHeight);
}

// The strip at the repaint rate, and the true cycle when it is due.
void KeepStrip(double now) {
  if (!stripOn) return;
  if (trueCycleDue != 0 && now >= trueCycleDue) {
    instruments::ReferenceCycleFor(state.K);
    trueCycleDue = 0;
    now = emscripten_get_now();
    PresentStrip(now);
    return;
  }
  if (now - lastStrip >= kPresentInterval) PresentStrip(now);
}

void Present() {
  lastPresent = emscripten_get_now();
  platform::screenChanged = false;
  const Screen screen = CurrentScreen();
  std::uint32_t table[16];
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = ShownColor(i);
    shownRgb[i] = rgb;
    table[i] = Rgba(rgb);
  }
  auto* out = reinterpret_cast<std::uint32_t*>(rgba);
  for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) out[i] = table[screen.pixels[i] & 15];
  repaintAll = false;
  PutImage(rgba, ScreenWidth, ScreenHeight);
  if (stripOn) PresentStrip(lastPresent);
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

// The pointer and the clicks over the strip are the strip's; a button held since a press on the
// screen stays the program's wherever it goes.
bool StripTakes(int type, const EmscriptenMouseEvent* e) {
  std::int16_t column = 0, row = 0;
  const bool overStrip = StripPixel(e->clientX, e->clientY, &column, &row) != 0;
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      pointer.over = OverScreen(e->clientX, e->clientY) != 0;
      if (pointer.over) {
        std::uint16_t c = 0, r = 0;
        ToPixel(e->clientX, e->clientY, &c, &r);
        pointer.column = c;
        pointer.row = r;
      }
      return mouse.Latest().buttons == 0 && overStrip;
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (mouse.Latest().buttons != 0 || !overStrip) return false;
      stripButtons |= ButtonBit(e->button);
      if (e->button == 0) {
        strip::Press(strip::HitTest(column, row), measured);
        lastStrip = 0;  // shown at the next repaint
      }
      return true;
    case EMSCRIPTEN_EVENT_MOUSEUP: {
      const std::uint16_t bit = ButtonBit(e->button);
      if (!(stripButtons & bit)) return false;
      stripButtons &= ~bit;
      return true;
    }
    default:
      return false;
  }
}

// The pointer left the screen's canvas (a move elsewhere on the page says so too, but not a
// move out of the browser's window).
EM_BOOL OnLeaveScreen(int, const EmscriptenMouseEvent*, void*) {
  pointer.over = false;
  return EM_FALSE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (!shown) return EM_FALSE;
  if (stripOn && StripTakes(type, e)) return EM_FALSE;
  MouseState state = mouse.Latest();
  ToPixel(e->clientX, e->clientY, &state.column, &state.row);
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) state.buttons |= ButtonBit(e->button);
  if (type == EMSCRIPTEN_EVENT_MOUSEUP) state.buttons &= ~ButtonBit(e->button);
  mouse.Push(state);
  return EM_FALSE;
}

void GiveWay() {
  Yield();
  lastYield = emscripten_get_now();
  clockNs = Nanoseconds(lastYield);
}

void Service() {
  countdown = kPollsPerClockCheck;
  if (!shown) return;
  const double now = emscripten_get_now();
  clockNs = Nanoseconds(now);
  if (now - lastYield < kYieldInterval) return;
  if (repaintAll || (platform::screenChanged && now - lastPresent >= kPresentInterval)) Present();
  KeepStrip(now);
  GiveWay();
}

// Keeps the plot's rate (the strip's controls): waits here, once per step, and goes on at once
// when input for the program arrives.
void Pace() {
  std::int64_t wait = pacing::Step(clockNs);
  if (wait <= 0) return;
  clockNs = Nanoseconds(emscripten_get_now());
  wait = pacing::Remaining(clockNs);
  while (wait > 0 && shown) {
    emscripten_sleep(static_cast<unsigned>(std::clamp<std::int64_t>(wait / 1'000'000, 1, kWaitSliceMs)));
    const double now = emscripten_get_now();
    lastYield = now;
    clockNs = Nanoseconds(now);
    if (repaintAll || (platform::screenChanged && now - lastPresent >= kPresentInterval)) Present();
    KeepStrip(now);
    if (platform::KeyWaiting() || mouse.Pending()) return;
    wait = pacing::Remaining(clockNs);
  }
}

// What the browser offers the heap, as the program's free memory.
std::int32_t HeapLeft() {
  const double left = static_cast<double>(emscripten_get_heap_max()) - reinterpret_cast<std::uintptr_t>(sbrk(0));
  return static_cast<std::int32_t>(std::clamp(left, 0.0, double{std::numeric_limits<std::int32_t>::max()}));
}

}  // namespace

// The page's Ctrl+Break button.
extern "C" EMSCRIPTEN_KEEPALIVE void vdp_break() { platform::NoteBreak(); }
// The mouse polls so far, for the page's speed figure.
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
  mouse.Reset();
  lastYield = lastPresent = emscripten_get_now();
  clockNs = Nanoseconds(lastYield);
  stripOn = StripShown() != 0;
  if (stripOn) {
    AttachObserver(&strip::Live());
    emscripten_set_mouseleave_callback("#screen", nullptr, EM_FALSE, OnLeaveScreen);
  }
  stripValid = false;
  lastStrip = trueCycleDue = measured = measuredSince = 0;
  pointer = {};
  stripButtons = 0;
  page::TypeStartKeys();
  return grOk;
}

void CloseGraphics() {
  if (shown) PresentIfChanged();
  if (stripOn) DetachObserver(&strip::Live());
  shown = false;
}

MouseState PollMouse() {
  if (pacing::active) Pace();
  ++polls;
  if (--countdown == 0) Service();
  return mouse.Poll();
}

void ShowCursor(bool visible) { SetCursor(visible ? 1 : 0); }

void WaitForKey() {
  // The page's key events come in while the program sleeps; the mouse counts as it is then.
  while (!platform::KeyWaiting()) {
    PresentIfChanged();
    KeepStrip(emscripten_get_now());
    emscripten_sleep(kWaitSliceMs);
    mouse.Settle();
  }
  lastYield = emscripten_get_now();
  clockNs = Nanoseconds(lastYield);
}

void PollKeys() {
  if (--countdown == 0) Service();
}

void Tone(unsigned hertz) { StartTone(hertz); }

void Sleep(unsigned milliseconds) {
  PresentIfChanged();
  KeepStrip(emscripten_get_now());
  emscripten_sleep(milliseconds);
  lastYield = emscripten_get_now();
  clockNs = Nanoseconds(lastYield);
}

}  // namespace backend
