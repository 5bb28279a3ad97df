// The emulated text screen as UTF-8 text: each cell's character by its code page 437 glyph.
#pragma once

#include <string>

#include "emu/machine.h"

namespace host {

// One row of the screen, trailing blanks removed.
std::string screen_row_utf8(emu::Machine& m, int row);
// The rows down to the last that is not blank, each ended by "\n", on standard output: what a
// console that took over the view leaves there when the run ends, as a DOS session leaves its output.
void print_last_screen(emu::Machine& m);
// "=== screen T" (T: machine time in milliseconds), then the 25 rows, each ended by "\n".
std::string screen_snapshot(emu::Machine& m);

}  // namespace host
