// Window backend: shows the 640x480 screen of palette indices in an SDL2 window, scaled by the
// largest whole factor that fits (nearest, letterboxed), and feeds the key queue and the mouse
// state from the window's events. A poll costs a counter decrement; every few milliseconds it
// pumps the events and repaints only the window rows whose pixels changed. Without a display
// the key read falls back to the terminal (console.cpp); the speaker is in tone.cpp.
#include "platform/sdl/window.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/png.h"
#include "platform/sdl/console.h"
#include "platform/sdl/keymap.h"
#include "platform/pacing.h"
#include "platform/sdl/strip_view.h"
#include "platform/sdl/x11_loss.h"

namespace {

constexpr const char* kTitle = "vdp \xE2\x80\x94 Van der Pol phase plane";
constexpr const char* kLatin1Title = "vdp - Van der Pol phase plane";  // no dash in Latin-1

// Pacing. The clock is read once every kPollsPerClockCheck polls; it is the coarse monotonic
// clock (a few nanoseconds to read, a tick of 1 to 4 ms), so the pump and repaint intervals are
// met to within a tick.
constexpr int kPollsPerClockCheck = 64;
constexpr std::int64_t kPumpInterval = 4'000'000;      // ns between event pumps while polling
constexpr std::int64_t kPresentInterval = 12'000'000;  // ns between repaints while pixels change
constexpr int kWaitSliceMs = 10;                       // longest sleep in one wait for an event while a key is awaited
constexpr int kIdleWaitMs = 4;                         // longest block in a poll while the mouse is awaited
constexpr int kBandRows = 16;                          // screen rows gathered into one window update rectangle
// Window rows below the screen, scaled with it as one picture: the instrument strip. The
// window is never made smaller than the screen and these.
constexpr int kBelowScreenRows = stripview::kHeight;
constexpr int kPictureHeight = ScreenHeight + kBelowScreenRows;

std::int64_t CoarseNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

SDL_Window* window = nullptr;
SDL_Surface* surface = nullptr;  // the window's surface; null after a resize until fetched again

// What the window shows: a copy of the screen as last painted and the colours it was painted
// in, and where the screen lies in the window.
std::uint8_t shown[ScreenWidth * ScreenHeight];
std::uint32_t shownRgb[16];
bool repaintAll = true;
SDL_Rect view{};
int columnStart[ScreenWidth + 1];  // first window column of each screen column; [640] ends the last
int rowStart[kPictureHeight + 1];  // the screen's rows, then the strip's

int countdown = kPollsPerClockCheck;
std::int64_t lastPump = 0;
std::int64_t lastPresent = 0;
std::uint64_t polls = 0;
std::uint64_t pollLimit = 0;
std::chrono::steady_clock::time_point openedAt;

using backend::MouseState;
MouseState mouse;   // what the polls report
MouseState latest;  // after the last event handled
// Button changes not yet reported, oldest first: each is seen by at least one poll, so a press
// and its release that arrive in the same batch of events still make a click.
constexpr int kPendingMax = 32;
MouseState pending[kPendingMax];
int pendingFirst = 0;
int pendingCount = 0;

keymap::Translator translator;
bool keysPolled = false;  // the key test ran since the last Service
bool quitSeen = false;    // the window was closed
bool quitThrown = false;  // and the program was told, once

void Layout() {
  const int w = surface->w, h = surface->h;
  const int factor = std::min(w / ScreenWidth, h / kPictureHeight);
  int vw = ScreenWidth * factor, vh = kPictureHeight * factor;
  if (factor < 1) {
    // A window smaller than the picture: the largest size of the same proportions, still nearest.
    if (w * kPictureHeight <= h * ScreenWidth) {
      vw = w;
      vh = w * kPictureHeight / ScreenWidth;
    } else {
      vh = h;
      vw = h * ScreenWidth / kPictureHeight;
    }
  }
  const int left = (w - vw) / 2, top = (h - vh) / 2;
  // Window column x shows picture column floor((x - left) * 640 / vw); likewise for rows.
  for (int i = 0; i <= ScreenWidth; ++i) columnStart[i] = left + (i * vw + ScreenWidth - 1) / ScreenWidth;
  for (int i = 0; i <= kPictureHeight; ++i) rowStart[i] = top + (i * vh + kPictureHeight - 1) / kPictureHeight;
  view = {left, top, vw, rowStart[ScreenHeight] - top};
  stripview::Layout(columnStart, rowStart[ScreenHeight], rowStart[kPictureHeight]);
}

// Paints screen columns first..last of one screen row into the window surface.
void PaintSpan(int row, int first, int last, const std::uint8_t* pixels, const Uint32 (&mapped)[16]) {
  const int top = rowStart[row], bottom = rowStart[row + 1];
  if (top == bottom) return;
  const int bpp = surface->format->BytesPerPixel;
  auto* base = static_cast<std::uint8_t*>(surface->pixels);
  std::uint8_t* line = base + static_cast<std::ptrdiff_t>(top) * surface->pitch;
  const std::uint8_t* source = pixels + row * ScreenWidth;
  if (bpp == 4) {
    auto* out = reinterpret_cast<Uint32*>(line);
    for (int i = first; i <= last; ++i) {
      const Uint32 color = mapped[source[i] & 15];
      for (int x = columnStart[i]; x < columnStart[i + 1]; ++x) out[x] = color;
    }
  } else {
    for (int i = first; i <= last; ++i) {
      const Uint32 color = mapped[source[i] & 15];
      for (int x = columnStart[i]; x < columnStart[i + 1]; ++x) std::memcpy(line + x * bpp, &color, bpp);
    }
  }
  const int left = columnStart[first] * bpp, width = (columnStart[last + 1] - columnStart[first]) * bpp;
  for (int y = top + 1; y < bottom; ++y)
    std::memcpy(base + static_cast<std::ptrdiff_t>(y) * surface->pitch + left, line + left, width);
}

// Brings the window up to date with the screen: everything after a resize, an exposure or a
// palette change, otherwise only the rows that changed since the last paint.
void Present() {
  lastPresent = CoarseNow();
  platform::screenChanged = false;
  if (!surface) {
    surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    Layout();
    repaintAll = true;
  }
  const Screen screen = CurrentScreen();
  Uint32 mapped[16];
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = ShownColor(i);
    if (rgb != shownRgb[i]) repaintAll = true;
    shownRgb[i] = rgb;
    mapped[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                           static_cast<Uint8>(rgb));
  }
  if (repaintAll) {
    repaintAll = false;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    for (int row = 0; row < ScreenHeight; ++row) PaintSpan(row, 0, ScreenWidth - 1, screen.pixels, mapped);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    std::memcpy(shown, screen.pixels, sizeof shown);
    SDL_Rect strip;
    stripview::Present(surface, true, strip);
    SDL_UpdateWindowSurface(window);
    return;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  SDL_Rect rects[ScreenHeight / kBandRows + 1];
  int count = 0;
  for (int band = 0; band < ScreenHeight; band += kBandRows) {
    int first = ScreenWidth, last = -1, top = -1, bottom = -1;
    for (int row = band; row < band + kBandRows; ++row) {
      const std::uint8_t* now = screen.pixels + row * ScreenWidth;
      std::uint8_t* before = shown + row * ScreenWidth;
      if (std::memcmp(now, before, ScreenWidth) == 0) continue;
      int a = 0, b = ScreenWidth - 1;
      while (now[a] == before[a]) ++a;
      while (now[b] == before[b]) --b;
      std::memcpy(before + a, now + a, b - a + 1);
      PaintSpan(row, a, b, screen.pixels, mapped);
      first = std::min(first, a);
      last = std::max(last, b);
      if (top < 0) top = row;
      bottom = row;
    }
    if (last < 0) continue;
    const SDL_Rect rect{columnStart[first], rowStart[top], columnStart[last + 1] - columnStart[first],
                        rowStart[bottom + 1] - rowStart[top]};
    if (rect.w > 0 && rect.h > 0) rects[count++] = rect;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (stripview::Present(surface, false, rects[count])) ++count;
  if (count > 0) SDL_UpdateWindowSurfaceRects(window, rects, count);
}

std::uint16_t ToColumn(int x) {
  if (view.w <= 0) return 0;
  const long long column = static_cast<long long>(x - view.x) * ScreenWidth / view.w;
  return static_cast<std::uint16_t>(std::clamp(column, 0LL, static_cast<long long>(ScreenWidth - 1)));
}

std::uint16_t ToRow(int y) {
  if (view.h <= 0) return 0;
  const long long row = static_cast<long long>(y - view.y) * ScreenHeight / view.h;
  return static_cast<std::uint16_t>(std::clamp(row, 0LL, static_cast<long long>(ScreenHeight - 1)));
}

void QueueMouse(const MouseState& state) {
  latest = state;
  if (pendingCount == 0 && state.buttons == mouse.buttons) {
    mouse = state;  // a move: nothing to keep apart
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

void TakeMouseState() {
  mouse = pending[pendingFirst];
  pendingFirst = (pendingFirst + 1) % kPendingMax;
  --pendingCount;
}

// While a key is awaited the mouse is not polled: only its latest state counts afterwards.
void SettleMouse() {
  mouse = latest;
  pendingCount = 0;
}

std::uint16_t ButtonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

// Saves the screen as vdp-YYYYMMDD-HHMMSS.png in the current directory, with -1, -2, ...
// before the extension when a file of that name exists.
void SaveScreen() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "vdp-%Y%m%d-%H%M%S", &local);
  for (int n = 0; n < 1000; ++n) {
    char name[48];
    if (n == 0) {
      std::snprintf(name, sizeof name, "%s.png", stamp);
    } else {
      std::snprintf(name, sizeof name, "%s-%d.png", stamp, n);
    }
    std::FILE* file = std::fopen(name, "wbx");
    if (!file) {
      if (errno == EEXIST) continue;
      std::fprintf(stderr, "vdp: cannot save the screen as %s: %s\n", name, std::strerror(errno));
      return;
    }
    const bool written = stripview::WritePicturePng(file);
    if (std::fclose(file) != 0 || !written) {
      std::fprintf(stderr, "vdp: cannot write %s\n", name);
      std::remove(name);
    }
    return;
  }
  std::fprintf(stderr, "vdp: cannot save the screen: too many pictures named %s\n", stamp);
}

void Deliver(const keymap::Output& out) {
  for (const char code : out.codes) platform::PushKey(static_cast<std::uint8_t>(code));
  if (out.ctrlBreak) platform::NoteBreak();
  if (out.printScreen) SaveScreen();
}

// The pointer and the clicks over the strip are the strip's; a button held since a press on the
// screen stays the program's wherever it goes.
std::uint16_t stripButtons = 0;

bool StripTakes(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      const int x = event.motion.x, y = event.motion.y;
      const bool onScreen = x >= view.x && x < view.x + view.w && y >= view.y && y < view.y + view.h;
      if (onScreen) {
        stripview::PointerOnScreen(ToColumn(x), ToRow(y));
      } else {
        stripview::PointerOff();
      }
      return latest.buttons == 0 && stripview::Contains(y);
    }
    case SDL_MOUSEBUTTONDOWN:
      if (latest.buttons != 0 || !stripview::Contains(event.button.y)) return false;
      stripButtons |= ButtonBit(event.button.button);
      if (event.button.button == SDL_BUTTON_LEFT) stripview::Click(event.button.x, event.button.y);
      return true;
    case SDL_MOUSEBUTTONUP: {
      const std::uint16_t bit = ButtonBit(event.button.button);
      if (!(stripButtons & bit)) return false;
      stripButtons &= ~bit;
      return true;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) stripview::PointerOff();
      return false;
    default:
      return false;
  }
}

void HandleEvent(const SDL_Event& event) {
  if (StripTakes(event)) return;
  keymap::Output out;
  switch (event.type) {
    case SDL_QUIT:
      quitSeen = true;
      break;
    case SDL_SYSWMEVENT:
      // Destroyed by another client rather than asked to close: the same orderly end.
      if (x11::Destroyed(event)) quitSeen = true;
      break;
    case SDL_KEYDOWN:
      translator.KeyDown(event.key.keysym, event.key.repeat != 0, out);
      Deliver(out);
      break;
    case SDL_TEXTINPUT:
      translator.Text(event.text.text, out);
      Deliver(out);
      break;
    case SDL_MOUSEMOTION:
      QueueMouse({latest.buttons, ToColumn(event.motion.x), ToRow(event.motion.y)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const std::uint16_t bit = ButtonBit(event.button.button);
      const std::uint16_t buttons =
          event.type == SDL_MOUSEBUTTONDOWN ? (latest.buttons | bit) : (latest.buttons & ~bit);
      // Held buttons keep the mouse with this window, so a release outside it is still seen.
      if ((buttons != 0) != (latest.buttons != 0)) SDL_CaptureMouse(buttons != 0 ? SDL_TRUE : SDL_FALSE);
      QueueMouse({buttons, ToColumn(event.button.x), ToRow(event.button.y)});
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        surface = nullptr;
        repaintAll = true;
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        repaintAll = true;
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

// Closing the window ends the program: the program's entry turns this into its orderly exit,
// whose own calls then find the window gone and throw nothing.
void ThrowOnQuit() {
  if (x11::WindowGone()) quitSeen = true;
  if (quitSeen && !quitThrown) {
    quitThrown = true;
    throw QuitRequest{};
  }
}

// The slow part of a poll, once every kPollsPerClockCheck polls.
void Service() {
  countdown = kPollsPerClockCheck;
  polls += kPollsPerClockCheck;
  if (pollLimit != 0 && polls >= pollLimit) throw sdlwindow::PollLimitReached{};
  if (console::TakeBreak()) platform::NoteBreak();
  if (!window) return;
  // Polls of the mouse alone that saw no change (the pick's waits): block for the next event,
  // a few milliseconds at most, instead of spinning. Only an event can change the state.
  const bool idle = !keysPolled && pendingCount == 0 && !platform::screenChanged && !repaintAll;
  keysPolled = false;
  if (idle) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kIdleWaitMs)) HandleEvent(event);
    lastPump = 0;
  }
  const std::int64_t now = CoarseNow();
  if (now - lastPump < kPumpInterval) return;
  lastPump = now;
  PumpEvents();
  // The strip changes without the screen (t, the speed): it is repainted at the same rate.
  if (repaintAll || now - lastPresent >= kPresentInterval) Present();
  ThrowOnQuit();
}

// Keeps the plot's rate (--speed, the strip's controls): waits here, once per step, and goes
// on at once when input for the program arrives.
void Pace() {
  std::int64_t wait = pacing::Step(CoarseNow());
  while (wait > 0 && window) {
    SDL_Event event;
    const int ms = static_cast<int>(std::clamp<std::int64_t>(wait / 1'000'000, 1, kWaitSliceMs));
    if (SDL_WaitEventTimeout(&event, ms)) {
      HandleEvent(event);
      PumpEvents();
    }
    const std::int64_t now = CoarseNow();
    lastPump = now;
    if (repaintAll || now - lastPresent >= kPresentInterval) Present();
    ThrowOnQuit();
    if (console::TakeBreak()) {
      platform::NoteBreak();
      return;
    }
    if (platform::KeyWaiting() || pendingCount != 0) return;
    wait = pacing::Remaining(now);
  }
}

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

int DesktopFactor() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
    usable.w = mode.w;
    usable.h = mode.h;
  }
  return std::max(1, std::min(usable.w / ScreenWidth, usable.h / kPictureHeight));
}

}  // namespace

namespace sdlwindow {

void EndAfterPolls(std::uint64_t limit) {
  pollLimit = limit;
  polls = 0;
  countdown = kPollsPerClockCheck;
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
  if (!StartVideo()) return grNotDetected;
  if (SDL_GetNumVideoDisplays() < 1 || (!SDL_getenv("SDL_VIDEODRIVER") && ShowsNothing(SDL_GetCurrentVideoDriver()))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return grNotDetected;
  }
  static const bool cleanupAtExit = std::atexit(SDL_Quit) == 0;
  (void)cleanupAtExit;
  const bool onX11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  const int factor = DesktopFactor();
  window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth * factor,
                            kPictureHeight * factor, SDL_WINDOW_RESIZABLE);
  if (window) surface = SDL_GetWindowSurface(window);
  if (!window || !surface) {
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    surface = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return grError;
  }
  SDL_SetWindowMinimumSize(window, ScreenWidth, ScreenHeight + kBelowScreenRows);
  if (onX11) {
    x11::SetTitle(window, kTitle, kLatin1Title);
    x11::Watch(window);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  Layout();
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  repaintAll = true;
  mouse = latest = {};
  pendingCount = 0;
  translator = {};
  quitSeen = quitThrown = keysPolled = false;
  lastPump = lastPresent = 0;
  stripButtons = 0;
  stripview::Open();
  openedAt = std::chrono::steady_clock::now();
  return grOk;
}

void CloseGraphics() {
  if (!window) return;
  stripview::Close();
  SDL_StopTextInput();
  SDL_CaptureMouse(SDL_FALSE);
  SDL_DestroyWindow(window);
  x11::Watch(nullptr);
  window = nullptr;
  surface = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

MouseState PollMouse() {
  if (pacing::active) Pace();
  if (--countdown == 0) Service();
  if (pendingCount != 0) TakeMouseState();
  return mouse;
}

void ShowCursor(bool visible) {
  if (window) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void WaitForKey() {
  if (!window) {
    // The graphics start-up failed: the key comes from the terminal.
    if (const auto key = console::ReadKey()) platform::PushKey(*key);
    if (console::TakeBreak()) platform::NoteBreak();
    return;
  }
  if (repaintAll || platform::screenChanged) Present();
  while (!platform::KeyWaiting()) {
    if (console::TakeBreak()) {
      platform::NoteBreak();
      break;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kWaitSliceMs)) {
      HandleEvent(event);
      PumpEvents();
    }
    SettleMouse();
    if (repaintAll || platform::screenChanged || CoarseNow() - lastPresent >= kPresentInterval) Present();
    ThrowOnQuit();
  }
  lastPump = CoarseNow();
}

void PollKeys() {
  keysPolled = true;
  if (--countdown == 0) Service();
}

}  // namespace backend
