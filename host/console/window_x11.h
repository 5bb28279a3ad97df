// What the window needs of X11 beside SDL: Xlib's errors for a late wake-up let go (window_x11.cpp
// says why). Xlib is not linked: its functions are taken from the library SDL loaded, if it did.
#pragma once

namespace host {

// Once SDL's video has started; nothing happens under another video driver.
void let_late_x11_wakeups_go();

}  // namespace host
