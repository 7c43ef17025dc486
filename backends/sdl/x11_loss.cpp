// The X server's going away: Xlib ends the process with exit() when the connection breaks, and
// the exit handlers (SDL_Quit among them) would then wait on the dead server for ever. This
// handler says what happened and ends at once instead. Kept apart because Xlib's names clash
// with the platform layer's.
//
// Failed requests: Xlib's default handler prints the error and calls exit() from inside the
// Xlib call that read it. Errors about vdp's own window once it is gone are expected: SDL
// sends its wake-up messages to the window over a second connection, and one sent as the
// window closes fails (BadWindow) when SDL closes that connection, after it has put back the
// handler it found at start-up; exit() then ran SDL_Quit again from inside SDL's own quit,
// which crashed in XCloseIM. A window destroyed by another client fails every later request
// the same way. So the handlers are installed before SDL starts, such errors are noted, and
// any other ends the process at once, as a lost connection does.
#include "backends/sdl/x11_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

::Window watched = 0;
bool gone = false;

int DisplayLost(Display*) {
  static const char message[] = "vdp: the connection to the display was lost\n";
  (void)!write(STDERR_FILENO, message, sizeof message - 1);
  _exit(1);
}

int RequestFailed(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    if (watched != 0 && error->resourceid == watched) gone = true;
    return 0;
  }
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "vdp: the display refused a request: %s (request %d)\n", text, error->request_code);
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

namespace x11 {

void EndWhenTheDisplayIsLost() {
  XSetIOErrorHandler(DisplayLost);
  XSetErrorHandler(RequestFailed);
}

void Watch(SDL_Window* window) {
  watched = 0;
  gone = false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) watched = info.info.x11.window;
}

bool Destroyed(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && watched != 0 && x.xdestroywindow.window == watched) gone = true;
  return gone;
}

bool WindowGone() { return gone; }

void SetTitle(SDL_Window* window, const char* utf8, const char* latin1) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
  for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
    XChangeProperty(display, xwindow, XInternAtom(display, name, False), utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8), static_cast<int>(std::strlen(utf8)));
  }
  XStoreName(display, xwindow, latin1);
  XFlush(display);
}

bool WindowManaged(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  ::Display* display = info.info.x11.display;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const bool found = XGetWindowProperty(display, XDefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data) == Success &&
                     type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}

}  // namespace x11
