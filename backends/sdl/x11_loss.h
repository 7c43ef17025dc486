// What happens when the X server goes away under the window, when the window is destroyed by
// another client, and when an X request fails.
#pragma once

struct SDL_Window;
union SDL_Event;

namespace x11 {

// From now on a broken connection to the X server ends the process at once, with a message
// on standard error and exit code 1; an error about a window that no longer exists is noted
// instead of ending the process. Called before SDL opens a display.
void EndWhenTheDisplayIsLost();

// The window whose destruction is watched for (nullptr: none). Destroyed sees the X event only
// when SDL passes such events on (SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE)).
void Watch(SDL_Window* window);
// Whether the event says that the watched window was destroyed.
bool Destroyed(const SDL_Event& event);
// Whether the watched window was destroyed (seen in an event or in a failed request).
bool WindowGone();

// The window's title for window managers: _NET_WM_NAME in UTF-8, and the old WM_NAME, which
// is Latin-1, in the Latin-1 form given.
void SetTitle(SDL_Window* window, const char* utf8, const char* latin1);

// Whether a window manager of the desktop's conventions runs (one that the window can ask for
// full screen), seen on the root window of the window's display.
bool WindowManaged(SDL_Window* window);

}  // namespace x11
