// The X server's going away: Xlib ends the process with exit() when the connection breaks, and
// the exit handlers (SDL_Quit among them) would then wait on the dead server for ever. This
// handler says what happened and ends at once instead. Kept apart because Xlib's names clash
// with the platform layer's.
#include "platform/sdl/x11_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace {

int DisplayLost(Display*) {
  static const char message[] = "vdp: the connection to the display was lost\n";
  (void)!write(STDERR_FILENO, message, sizeof message - 1);
  _exit(1);
}

}  // namespace

namespace x11 {

void EndWhenTheDisplayIsLost() { XSetIOErrorHandler(DisplayLost); }

}  // namespace x11
