// Whether the terminal on standard output can host the screen console, asked of terminfo before
// curses starts: curses itself ends the process on a TERM it does not know ("Error opening
// terminal", status 1, outputs left half made) and draws the whole screen on one line on a terminal
// that cannot move its cursor ("dumb").
#pragma once

#include <string>

namespace host {

// Why the screen console cannot run on this terminal (TERM unset, a name terminfo does not know, no
// cursor addressing); empty when it can.
std::string screen_console_unfit();

}  // namespace host
