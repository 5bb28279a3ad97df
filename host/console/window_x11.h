// What the window needs of X11 beside SDL: Xlib's errors for a late wake-up let go (window_x11.cpp
// says why), and the X server's connection to wait on. Xlib is not linked: its functions are taken
// from the library SDL is going to load (or has loaded).
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

namespace host {

// Before SDL's video starts; nothing happens without an X display.
void let_late_x11_wakeups_go();

// The file descriptor of the connection to the X server that `window` is on; -1 under another
// video driver. Once SDL has taken what was sent to it (SDL_PumpEvents), the next event comes
// when this has something to read.
int x11_connection_of(SDL_Window* window);
// Waits up to `ns` for `fd` to have something to read: true when it has (or a signal came).
bool wait_readable(int fd, int64_t ns);

}  // namespace host
