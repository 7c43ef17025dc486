// Window backend: opens and closes the SDL2 window, answers the polls and the key wait, and
// hands each window event to its place. A poll costs a counter decrement; every few
// milliseconds it pumps the events and repaints. The picture is drawn in view.cpp, the strip
// is hosted by the shared instruments/strip_host, Print Screen names its file in
// screenshot.cpp; without a display the key read falls back to the terminal (console.cpp);
// the speaker is in tone.cpp.
#include "backends/sdl/window.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/sdl/console.h"
#include "backends/sdl/keymap.h"
#include "backends/sdl/screenshot.h"
#include "backends/sdl/view.h"
#include "backends/sdl/x11_loss.h"
#include "host/host.h"
#include "platform/backend.h"
#include "platform/mouse_queue.h"
#include "platform/pacing.h"
#include "platform/platform.h"

namespace {

constexpr const char* kTitle = "vdp \xE2\x80\x94 Van der Pol phase plane";
constexpr const char* kLatin1Title = "vdp - Van der Pol phase plane";  // no dash in Latin-1

// Pacing. The clock is read once every host::Poller::kPollsPerService polls; it is the coarse
// monotonic clock (a few nanoseconds to read, a tick of 1 to 4 ms), so the pump and repaint
// intervals are met to within a tick.
constexpr std::int64_t kPumpInterval = 4'000'000;      // ns between event pumps while polling
constexpr std::int64_t kPresentInterval = 12'000'000;  // ns between repaints while pixels change
constexpr int kIdleWaitMs = 4;                         // longest block in a poll while the mouse is awaited
using view::kBelowScreenRows;
using view::kPictureHeight;

std::int64_t CoarseNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

double Milliseconds() { return static_cast<double>(SDL_GetTicks64()); }

// The polls: the count for the benchmark's limit. It outlives an opening of the window, as does
// the poller's count to the next Service.
std::uint64_t polls = 0;
std::uint64_t pollLimit = 0;
std::chrono::steady_clock::time_point openedAt;

// What one opening of the window keeps; made afresh when it opens.
struct Session {
  SDL_Window* window = nullptr;
  MouseQueue mouse;
  keymap::Translator translator;
  strip::Host strip;
  std::int64_t lastPump = 0;
  std::int64_t lastPresent = 0;
  bool keysPolled = false;  // the key test ran since the last Service
  bool quitSeen = false;    // the window was closed
  bool quitThrown = false;  // and the program was told, once
  bool fullScreen = false;
  SDL_Rect windowed{};           // where the window was before a full screen made without a window manager
  bool coveredByItself = false;  // the full screen is the window covering the display, not the desktop's
};
Session session;
bool noDisplay = false;  // the latest start found no display to open the window on

// The window's picture brought up to date, and the time of it kept for the repaint rate.
void Present() {
  session.lastPresent = CoarseNow();
  view::Present(session.strip);
}

bool WritePicture(std::FILE* file) { return session.strip.WritePicturePng(file); }
bool WriteOrbit(std::FILE* file) { return session.strip.WriteOrbitCsv(file); }

std::uint16_t ButtonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return strip::kLeftButton;
    case SDL_BUTTON_RIGHT:
      return strip::kRightButton;
    case SDL_BUTTON_MIDDLE:
      return strip::kMiddleButton;
    default:
      return 0;
  }
}

void DeliverKeys(const keys::Output& out) {
  keys::Deliver(out);
  if (out.printScreen) session.strip.Note(screenshot::Save(WritePicture));
}

// A pointer event for the strip, or for the program's mouse when the strip does not take it.
void Pointer(strip::PointerEvent::Kind kind, int x, int y, Uint8 button = 0) {
  strip::PointerEvent event = view::PointerAt(x, y);
  event.kind = kind;
  event.button = ButtonBit(button);
  MouseQueue& mouse = session.mouse;
  const std::uint16_t held = mouse.Latest().buttons;
  if (session.strip.TakePointer(event, held)) return;
  const std::uint16_t buttons = event.ButtonsAfter(held);
  // Held buttons keep the mouse with this window, so a release outside it is still seen.
  if ((buttons != 0) != (held != 0)) SDL_CaptureMouse(buttons != 0 ? SDL_TRUE : SDL_FALSE);
  mouse.Push({buttons, event.column, event.row});
}

void HandleEvent(const SDL_Event& event) {
  keys::Output out;
  switch (event.type) {
    case SDL_QUIT:
      session.quitSeen = true;
      break;
    case SDL_SYSWMEVENT:
      // Destroyed by another client rather than asked to close: the same orderly end.
      if (x11::Destroyed(event)) session.quitSeen = true;
      break;
    case SDL_KEYDOWN:
      if (keymap::IsFullScreenKey(event.key.keysym)) {
        if (event.key.repeat == 0) backend::ToggleFullScreen();
        break;
      }
      if (keymap::IsSaveOrbitKey(event.key.keysym)) {
        if (event.key.repeat == 0) session.strip.Note(screenshot::Save(WriteOrbit, "orbit", "csv"));
        break;
      }
      session.translator.KeyDown(event.key.keysym, event.key.repeat != 0, out);
      DeliverKeys(out);
      break;
    case SDL_TEXTINPUT:
      session.translator.Text(event.text.text, out);
      DeliverKeys(out);
      break;
    case SDL_MOUSEMOTION:
      Pointer(strip::PointerEvent::Move, event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      Pointer(strip::PointerEvent::Press, event.button.x, event.button.y, event.button.button);
      break;
    case SDL_MOUSEBUTTONUP:
      Pointer(strip::PointerEvent::Release, event.button.x, event.button.y, event.button.button);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        view::Resized();
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        view::Exposed();
      } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        session.strip.PointerLeft();
      }
      break;
    default:
      break;
  }
}

void PumpEvents() {
  SDL_PumpEvents();
  SDL_Event events[32];
  int count;
  while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < count; ++i) HandleEvent(events[i]);
  }
}

// One turn of the window's loop: waits up to ms for an event (none for 0), handles every event
// that came, repaints when the picture is stale (or the screen changed, if eager) or at the
// repaint rate, ends the program when the window was closed, and notes a Ctrl-Break of the
// terminal. Closing the window ends the program: the program's entry turns QuitRequest into
// its orderly exit, whose own calls then find the window gone and throw nothing.
void Turn(int ms, bool eager) {
  if (ms > 0) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms)) HandleEvent(event);
  }
  PumpEvents();
  const std::int64_t now = CoarseNow();
  session.lastPump = now;
  if (view::Stale() || (eager && platform::screenChanged) || now - session.lastPresent >= kPresentInterval) Present();
  if (x11::WindowGone()) session.quitSeen = true;
  if (session.quitSeen && !session.quitThrown) {
    session.quitThrown = true;
    throw QuitRequest{};
  }
  if (console::TakeBreak()) platform::NoteBreak();
}

// The slow part of a poll, once every host::Poller::kPollsPerService polls.
void Service() {
  polls += host::Poller::kPollsPerService;
  if (pollLimit != 0 && polls >= pollLimit) throw sdlwindow::PollLimitReached{};
  if (console::TakeBreak()) platform::NoteBreak();
  if (!session.window) return;
  // Polls of the mouse alone that saw no change (the pick's waits): block for the next event,
  // a few milliseconds at most, instead of spinning. Only an event can change the state.
  const bool idle = !session.keysPolled && !session.mouse.Pending() && !platform::screenChanged && !view::Stale();
  session.keysPolled = false;
  if (idle) return Turn(kIdleWaitMs, false);
  // The strip changes without the screen (t, the speed): it is repainted at the same rate.
  if (CoarseNow() - session.lastPump >= kPumpInterval) Turn(0, false);
}

// The poll and the plot's pace, kept by the coarse clock; a wait turns the window's events.
host::Poller poller({CoarseNow, CoarseNow, Service,
                     [](int ms) {
                       Turn(ms, false);
                       return CoarseNow();
                     },
                     [] { return session.mouse.Pending(); }, [] { return session.window != nullptr; }});

// The drivers that SDL falls back to when it finds no display: they show nothing, so unless
// asked for by name they count as no display.
bool ShowsNothing(const char* driver) {
  for (const char* name : {"offscreen", "dummy", "evdev"}) {
    if (driver && std::strcmp(driver, name) == 0) return true;
  }
  return false;
}

// Starts SDL's video. Without XDG_RUNTIME_DIR no Wayland compositor can be reached, and the
// probe of the Wayland driver would print the Wayland library's complaint on the terminal,
// where only the program's report belongs: the other drivers that show a window are then
// tried by name instead, in SDL's order.
bool StartVideo() {
  const char* runtimeDir = SDL_getenv("XDG_RUNTIME_DIR");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (SDL_getenv("SDL_VIDEODRIVER") || (runtimeDir && *runtimeDir) || (wayland && *wayland == '/'))
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  for (const char* driver : {"x11", "KMSDRM"}) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

// The picture's height as the window opens: with the time panel where it is asked for.
int PictureHeight() { return kPictureHeight + ((views::Requested() & views::kPanels) ? views::kTimeHeight : 0); }

// The desktop's free area: without its panels, and once the window's frame is known, without
// that either.
SDL_Rect FreeArea(SDL_Window* window) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {0, 0, ScreenWidth, kPictureHeight};
    usable.w = mode.w;
    usable.h = mode.h;
  }
  int top = 0, left = 0, bottom = 0, right = 0;
  if (window && SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
    usable.w -= left + right;
    usable.h -= top + bottom;
  }
  return usable;
}

}  // namespace

namespace sdlwindow {

void EndAfterPolls(std::uint64_t limit) {
  pollLimit = limit;
  polls = 0;
  poller.Restart();
}

std::chrono::steady_clock::time_point OpenedAt() { return openedAt; }

}  // namespace sdlwindow

namespace backend {

int OpenGraphics() {
  console::InstallBreakHandler();
  // Ctrl+C in the terminal is Ctrl-Break, not a request to close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A desktop tool, not a game: leave the compositor and the screen saver alone.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's own framebuffer where the system has one (shared memory on X11): the repaint
  // sends only the changed rows. It also spares the probe of an OpenGL context at start-up.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Before SDL opens its connections: SDL puts back the error handler it found when it closes
  // them, and the errors read then must reach this one (x11_loss.cpp).
  x11::EndWhenTheDisplayIsLost();
  noDisplay = !StartVideo();
  if (noDisplay) return grNotDetected;
  if (SDL_GetNumVideoDisplays() < 1 || (!SDL_getenv("SDL_VIDEODRIVER") && ShowsNothing(SDL_GetCurrentVideoDriver()))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    noDisplay = true;
    return grNotDetected;
  }
  static const bool cleanupAtExit = std::atexit(SDL_Quit) == 0;
  (void)cleanupAtExit;
  const bool onX11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  const SDL_Rect area = FreeArea(nullptr);
  SDL_Point size = view::WindowSize(area.w, area.h, PictureHeight());
  SDL_Window* window =
      SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, SDL_WINDOW_RESIZABLE);
  if (window && !SDL_GetWindowSurface(window)) {
    SDL_DestroyWindow(window);
    window = nullptr;
  }
  if (!window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return grError;
  }
  SDL_SetWindowMinimumSize(window, ScreenWidth, ScreenHeight + kBelowScreenRows);
  // The frame is known once the window is shown: the picture's size is chosen again without it.
  const SDL_Rect free = FreeArea(window);
  if (const SDL_Point fitted = view::WindowSize(free.w, free.h, PictureHeight());
      fitted.x != size.x || fitted.y != size.y) {
    size = fitted;
    SDL_SetWindowSize(window, size.x, size.y);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  if (onX11) {
    x11::SetTitle(window, kTitle, kLatin1Title);
    x11::Watch(window);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  view::Attach(window);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  session = {};
  session.window = window;
  session.strip.Open(Milliseconds);
  openedAt = std::chrono::steady_clock::now();
  return grOk;
}

void CloseGraphics() {
  if (!session.window) return;
  session.strip.Close();
  SDL_StopTextInput();
  SDL_CaptureMouse(SDL_FALSE);
  SDL_DestroyWindow(session.window);
  x11::Watch(nullptr);
  session.window = nullptr;
  view::Attach(nullptr);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

MouseState PollMouse() {
  poller.PollMouse();
  return session.mouse.Poll();
}

void ShowCursor(bool visible) {
  if (!session.window) return;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  session.strip.CursorShown(visible);
}

void WaitForKey() {
  if (!session.window) {
    // The graphics start-up failed: the key comes from the terminal.
    if (noDisplay) platform::SayNoDisplayNote();
    if (const auto key = console::ReadKey()) platform::PushKey(*key);
    if (console::TakeBreak()) platform::NoteBreak();
    return;
  }
  if (view::Stale() || platform::screenChanged) Present();
  while (!platform::KeyWaiting()) {
    Turn(pacing::kSliceMs, true);
    session.mouse.Settle();
  }
  session.lastPump = CoarseNow();
}

void PollKeys() {
  session.keysPolled = true;
  poller.PollKeys();
}

// The desktop's full screen, at the screen's own resolution; the picture is laid out afresh
// for the new size (view.cpp fills a full screen).
void ToggleFullScreen() {
  SDL_Window* window = session.window;
  if (!window) return;
  session.fullScreen = !session.fullScreen;
  if (session.fullScreen) {
    // Without a window manager nobody answers the request: the window covers its display itself.
    session.coveredByItself = !x11::WindowManaged(window);
    SDL_Rect display{};
    if (session.coveredByItself && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) == 0) {
      SDL_GetWindowPosition(window, &session.windowed.x, &session.windowed.y);
      SDL_GetWindowSize(window, &session.windowed.w, &session.windowed.h);
      SDL_SetWindowPosition(window, display.x, display.y);
      SDL_SetWindowSize(window, display.w, display.h);
    } else {
      session.coveredByItself = false;
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  } else if (session.coveredByItself) {
    SDL_SetWindowSize(window, session.windowed.w, session.windowed.h);
    SDL_SetWindowPosition(window, session.windowed.x, session.windowed.y);
  } else {
    SDL_SetWindowFullscreen(window, 0);
  }
  view::FullScreen(session.fullScreen);
}

}  // namespace backend
