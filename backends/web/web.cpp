// Browser backend: shows the 640x480 screen of palette indices on the page's canvas and feeds
// the key queue and the mouse state from the page's events. The program's logic blocks (the
// key read, the waits, the main loop that never returns), so the build is made with Asyncify:
// every few milliseconds a poll yields to the browser, which then runs its events and paints.
// The page (vdp.html) supplies the few JavaScript functions called here as Module.vdp*. Below
// the screen the page shows the instrument strip (not in the embed mode), with its controls of
// the plot's speed and of the views (composed over the screen, the time panel below the
// strip); the poll keeps that speed (platform/pacing).
#include <emscripten.h>
#include <emscripten/heap.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "backends/web/keymap.h"
#include "backends/web/page.h"
#include "host/host.h"
#include "platform/backend.h"
#include "platform/mouse_queue.h"
#include "platform/pacing.h"
#include "platform/palette.h"
#include "platform/platform.h"

namespace {

// Pacing, as in the window: the clock is read once every host::Poller::kPollsPerService polls.
constexpr double kYieldInterval = 8;     // ms of running between yields to the browser
constexpr double kPresentInterval = 16;  // ms between repaints while pixels change

using backend::MouseState;

// What one opening of the graphics keeps; made afresh when it opens.
struct Session {
  bool shown = false;    // graphics are on
  bool stripOn = false;  // the page shows the strip
  double lastYield = 0;
  double lastPresent = 0;
  bool repaintAll = true;
  frame::Frame picture;     // the host's frame: the screen with its layers, the strip, the panel
  bool panelShown = false;  // the page shows the time panel
  bool picking = false;     // the program shows its cursor: it waits for a pick's click
  // Button changes not yet reported are kept, so a click within one yield is still seen.
  MouseQueue mouse;
  strip::Host strip;
  // The clock for pacing (ns): read every kPollsPerService polls and after every wait, not at
  // every step (a call out to the page).
  std::int64_t clockNs = 0;
};
Session session;

// Mouse polls so far: one per accepted step while the plot runs (the key polls between them are
// not counted). The page's speed figure, over the whole run.
double polls = 0;

// The pixels as the page takes them (RGBA), made afresh at each repaint.
std::uint8_t rgba[ScreenWidth * ScreenHeight * 4];
std::uint8_t stripRgba[strip::kWidth * strip::kHeight * 4];
std::uint8_t panelRgba[views::kTimeWidth * views::kTimeHeight * 4];

EM_JS(void, PutImage, (const std::uint8_t* pixels, int width, int height),
      { Module.vdpPutImage(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height); });
EM_JS(void, StartTone, (unsigned hertz), { Module.vdpTone(hertz); });
EM_JS(void, SetCursor, (int visible), { Module.vdpCursor(visible); });
// Has the page save the screen, with the strip below it when both is set, and writes the name
// of the file it downloads to name.
EM_JS(void, SaveCanvas, (int both, char* name, int size), { stringToUTF8(Module.vdpSave(both), name, size); });
// Has the page download text as a file named after prefix (prefix-STAMP.suffix), and writes
// the file's name to name.
EM_JS(void, SaveText,
      (const char* text, std::size_t length, const char* prefix, const char* suffix, char* name, int size), {
        stringToUTF8(Module.vdpSaveText(UTF8ToString(text, length), UTF8ToString(prefix), UTF8ToString(suffix)), name,
                     size);
      });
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
// The time panel below the strip, and its removal.
EM_JS(void, PutPanel, (const std::uint8_t* pixels, int width, int height),
      { Module.vdpPutPanel(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height); });
EM_JS(void, HidePanel, (), { Module.vdpHidePanel(); });
EM_JS(void, FullScreen, (), { Module.vdpFullScreen(); });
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

// Frame rows first.. of the host's frame as the page takes them (RGBA, its bytes in memory
// order, opaque), count rows into out.
void ToRgba(int first, int count, std::uint8_t* out) {
  const frame::ColorTable& colors = session.picture.Colors();
  std::uint32_t words[frame::kColorCount];
  for (int i = 0; i < frame::kColorCount; ++i)
    words[i] = 0xFF000000u | static_cast<std::uint32_t>(colors[i].blue) << 16 |
               static_cast<std::uint32_t>(colors[i].green) << 8 | colors[i].red;
  std::uint8_t row[frame::kWidth];
  auto* words_out = reinterpret_cast<std::uint32_t*>(out);
  for (int r = 0; r < count; ++r) {
    session.picture.Row(first + r, row);
    for (int i = 0; i < frame::kWidth; ++i) words_out[r * frame::kWidth + i] = words[row[i]];
  }
}

// Draws the strip and the time panel afresh and puts on the page what changed; the panel
// comes and goes with its toggle.
void PresentStrip() {
  if (!session.strip.Draw(false).Empty()) {
    ToRgba(frame::kStripTop, strip::kHeight, stripRgba);
    PutStrip(stripRgba, strip::kWidth, strip::kHeight);
  }
  if (session.strip.PanelShown() != session.panelShown) {
    session.panelShown = session.strip.PanelShown();
    if (!session.panelShown) HidePanel();
  }
  if (session.panelShown && !session.strip.DrawPanels(false).Empty()) {
    ToRgba(frame::kPanelTop, views::kTimeHeight, panelRgba);
    PutPanel(panelRgba, views::kTimeWidth, views::kTimeHeight);
  }
}

// The layers over the screen changed (or came or went): the screen is shown afresh.
void NoteLayers() {
  if (session.stripOn && session.strip.UpdateLayers()) session.repaintAll = true;
}

// The strip at the repaint rate, and the true cycle when it is due.
void KeepStrip() {
  if (session.stripOn && session.strip.Due(kPresentInterval)) {
    PresentStrip();
    NoteLayers();
  }
}

void Present() {
  session.lastPresent = emscripten_get_now();
  platform::screenChanged = false;
  NoteLayers();
  session.picture.UpdateScreen(session.stripOn ? &session.strip : nullptr, true);
  ToRgba(0, ScreenHeight, rgba);
  session.repaintAll = false;
  PutImage(rgba, ScreenWidth, ScreenHeight);
  if (session.stripOn) PresentStrip();
}

void PresentIfChanged() {
  if (session.repaintAll || platform::screenChanged || palette::Shown() != session.picture.ShownColors()) Present();
}

std::uint16_t ButtonBit(unsigned short button) {
  switch (button) {
    case 0:
      return strip::kLeftButton;
    case 2:
      return strip::kRightButton;
    case 1:
      return strip::kMiddleButton;
    default:
      return 0;
  }
}

// Print Screen and the page's save buttons: the strip says where the picture went.
void Save(bool both) {
  char name[64] = {};
  SaveCanvas(both ? 1 : 0, name, sizeof name);
  if (session.stripOn) session.strip.Note(std::string("saved ") + name + " to the browser's downloads");
}

// The page's Save orbit button: the plotted orbit's CSV, as the window's menu writes it.
void SaveOrbit() {
  if (!session.stripOn) return;
  const std::string csv = session.strip.OrbitCsv();
  if (csv.empty()) {
    session.strip.Note("the orbit could not be written");
    return;
  }
  char name[64] = {};
  SaveText(csv.data(), csv.size(), "vdp-orbit", "csv", name, sizeof name);
  session.strip.Note(std::string("saved ") + name + " to the browser's downloads");
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
  if (!session.shown) return EM_FALSE;
  const keys::Output out =
      webkeys::KeyDown({e->code, e->key, e->shiftKey != 0, e->ctrlKey != 0, e->altKey != 0, e->repeat != 0});
  keys::Deliver(out);
  if (out.printScreen) Save(true);
  return out.Handled() ? EM_TRUE : EM_FALSE;
}

// The pointer left the screen's canvas (a move elsewhere on the page says so too, but not a
// move out of the browser's window).
EM_BOOL OnLeaveScreen(int, const EmscriptenMouseEvent*, void*) {
  session.strip.PointerLeft();
  return EM_FALSE;
}

// Where the page listens for the pointer: presses on the screen's canvas and on the strip
// alone, so that a click on the page's text or buttons is never the program's; moves and
// releases anywhere, so that a button pressed on the screen is let go wherever it is.
enum Surface { kScreen, kStrip, kWindow };
Surface screenSurface = kScreen, stripSurface = kStrip, windowSurface = kWindow;

// A pointer event for the strip, or for the program's mouse when the strip does not take it.
EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* surface) {
  if (!session.shown) return EM_FALSE;
  strip::PointerEvent event;
  event.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? strip::PointerEvent::Press
               : type == EMSCRIPTEN_EVENT_MOUSEUP ? strip::PointerEvent::Release
                                                  : strip::PointerEvent::Move;
  event.button = ButtonBit(e->button);
  ToPixel(e->clientX, e->clientY, &event.column, &event.row);
  const MouseState state = session.mouse.Latest();
  const Surface on = *static_cast<const Surface*>(surface);
  if (session.stripOn) {
    event.onScreen = on == kScreen || (on == kWindow && OverScreen(e->clientX, e->clientY) != 0);
    std::int16_t x = 0, y = 0;
    event.onStrip = on != kScreen && StripPixel(e->clientX, e->clientY, &x, &y) != 0;
    event.x = x;
    event.y = y;
    if (session.strip.TakePointer(event, state.buttons)) return EM_FALSE;
  }
  // A press is the program's only on its screen; a release only of a button it holds.
  if (event.kind == strip::PointerEvent::Press && on != kScreen) return EM_FALSE;
  if (event.kind == strip::PointerEvent::Release && !(state.buttons & event.button)) return EM_FALSE;
  session.mouse.Push({event.ButtonsAfter(state.buttons), event.column, event.row});
  return EM_FALSE;
}

void GiveWay() {
  Yield();
  session.lastYield = emscripten_get_now();
  session.clockNs = Nanoseconds(session.lastYield);
}

// The screen when it is due, the strip when it is due, after a wait or between yields.
void Keep(double now) {
  if (session.repaintAll || (platform::screenChanged && now - session.lastPresent >= kPresentInterval)) Present();
  KeepStrip();
}

void Service() {
  // The pick reads no key: the page's Ctrl+Break ends it here, as a key read would.
  if (session.picking) platform::EndOnBreak();
  if (!session.shown) return;
  const double now = emscripten_get_now();
  session.clockNs = Nanoseconds(now);
  if (now - session.lastYield < kYieldInterval) return;
  Keep(now);
  GiveWay();
}

// The poll and the plot's pace (the strip's controls), kept by the clock read at each service;
// a wait sleeps, giving the browser its turn, and keeps the page.
host::Poller poller({[] { return session.clockNs; }, [] { return session.clockNs = Nanoseconds(emscripten_get_now()); },
                     Service,
                     [](int ms) {
                       emscripten_sleep(static_cast<unsigned>(ms));
                       const double now = emscripten_get_now();
                       session.lastYield = now;
                       session.clockNs = Nanoseconds(now);
                       Keep(now);
                       return session.clockNs;
                     },
                     [] { return session.mouse.Pending(); }, [] { return session.shown; }});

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
// The page's link button: the link for the parameters of the plotted orbit (valid until the
// next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* vdp_link() {
  static std::string link;
  link = session.stripOn ? host::Link(session.strip) : "\t";
  return link.c_str();
}
// The strip's controls as the page's own buttons: "NAME\tLABEL\n" for each, in order.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vdp_controls() {
  static std::string list;
  list.clear();
  for (const strip::NamedControl& c : strip::kNamedControls) list += std::string(c.name) + "\t" + c.label + "\n";
  return list.c_str();
}
// A page button of the strip's control number index (in vdp_controls' order): what a click on
// the control does.
extern "C" EMSCRIPTEN_KEEPALIVE void vdp_control(int index) {
  if (session.stripOn && index >= 0 && index < static_cast<int>(std::size(strip::kNamedControls)))
    session.strip.Use(strip::kNamedControls[index].control);
}
// The host's scaling rule for the page: the size of a frame of 640 x rows in a viewport of
// w x h (filled: full screen), times 2, plus 1 when it is scaled smoothly.
extern "C" EMSCRIPTEN_KEEPALIVE int vdp_scale(int w, int h, int rows, int filled) {
  const frame::Scale scale = frame::ScaleFor(w, h, rows, filled != 0);
  return scale.width * 2 + (scale.smooth ? 1 : 0);
}
// The page's Save PNG (both: the screen with the strip) and Save screen buttons.
extern "C" EMSCRIPTEN_KEEPALIVE void vdp_save(int both) { Save(both != 0); }
// The page's Save orbit button.
extern "C" EMSCRIPTEN_KEEPALIVE void vdp_save_orbit() { SaveOrbit(); }

namespace backend {

int OpenGraphics() {
  platform::SetFreeMemory(HeapLeft());
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnKeyDown);
  emscripten_set_mousedown_callback("#screen", &screenSurface, EM_FALSE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &windowSurface, EM_FALSE, OnMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &windowSurface, EM_FALSE, OnMouse);
  session = {};
  poller.Restart();
  session.shown = true;
  session.lastYield = session.lastPresent = emscripten_get_now();
  session.clockNs = Nanoseconds(session.lastYield);
  session.stripOn = StripShown() != 0;
  if (session.stripOn) {
    session.strip.Open(emscripten_get_now);
    emscripten_set_mousedown_callback("#strip", &stripSurface, EM_FALSE, OnMouse);
    emscripten_set_mouseleave_callback("#screen", nullptr, EM_FALSE, OnLeaveScreen);
  }
  page::TypeStartKeys();
  return grOk;
}

void CloseGraphics() {
  if (session.shown) PresentIfChanged();
  // The orderly end still beeps and waits after this: nothing of the strip is drawn any more.
  if (session.stripOn) session.strip.Close();
  session.stripOn = false;
  session.shown = false;
}

MouseState PollMouse() {
  ++polls;
  poller.PollMouse();
  if (page::pickWaiting) page::ReplayPick(session.mouse);
  return session.mouse.Poll();
}

void ShowCursor(bool visible) {
  session.picking = visible;
  SetCursor(visible ? 1 : 0);
  if (session.stripOn) session.strip.CursorShown(visible);
}

void WaitForKey() {
  // The page's key events come in while the program sleeps; the mouse counts as it is then.
  while (!platform::KeyWaiting()) {
    PresentIfChanged();
    KeepStrip();
    emscripten_sleep(pacing::kSliceMs);
    session.mouse.Settle();
  }
  session.lastYield = emscripten_get_now();
  session.clockNs = Nanoseconds(session.lastYield);
}

void PollKeys() { poller.PollKeys(); }

void Tone(unsigned hertz) { StartTone(hertz); }

// The page's Fullscreen API, on the screen with the strip and the panel.
void ToggleFullScreen() { FullScreen(); }

void Sleep(unsigned milliseconds) {
  PresentIfChanged();
  KeepStrip();
  emscripten_sleep(milliseconds);
  session.lastYield = emscripten_get_now();
  session.clockNs = Nanoseconds(session.lastYield);
}

}  // namespace backend
