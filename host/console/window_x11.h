// What the window needs of X11 beside SDL: Xlib's errors for a late wake-up let go (window_x11.cpp
// says why). Xlib is not linked: its functions are taken from the library SDL is going to load.
#pragma once

namespace host {

// Before SDL's video starts; nothing happens without an X display.
void let_late_x11_wakeups_go();

}  // namespace host
