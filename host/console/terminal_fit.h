// Whether the terminal on standard output can host the screen console, asked of terminfo before
// curses starts: curses itself ends the process on a TERM it does not know ("Error opening
// terminal", status 1, outputs left half made) and draws the whole screen on one line on a terminal
// that cannot move its cursor ("dumb").
#pragma once

#include <string>

namespace host {

// Whether the screen console can run on this terminal; if not, false and why in `why` (TERM unset,
// a name terminfo does not know, no cursor addressing).
bool screen_console_fits(std::string& why);

}  // namespace host
