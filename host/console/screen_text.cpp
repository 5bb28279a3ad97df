/*
 * Turns the machine's text cells into UTF-8 lines; the snapshot and the final print both build on
 * the one-row conversion.
 */
#include "host/console/screen_text.h"

#include <cstdio>

#include "emu/bios/bios.h"
#include "host/console/cp437.h"

namespace host {

std::string screen_row_utf8(emu::Machine& m, int row) {
    // Blanks are judged after conversion; an all-blank row gives an empty string, which
    // print_last_screen tests for.
    int end = emu::SCREEN_COLS;
    while (end > 0 && cp437_to_unicode(m.bios().video().char_at(row, end - 1)) == U' ') --end;
    std::string out;
    for (int col = 0; col < end; ++col)
        append_utf8(out, cp437_to_unicode(m.bios().video().char_at(row, col)));
    return out;
}

std::string screen_snapshot(emu::Machine& m) {
    // Whole milliseconds: 1'999'999 ns prints as 1.
    std::string out = "=== screen " + std::to_string(m.now() / 1'000'000) + "\n";
    for (int row = 0; row < emu::SCREEN_ROWS; ++row) out += screen_row_utf8(m, row) + "\n";
    return out;
}

void print_last_screen(emu::Machine& m) {
    // Blank rows above the last text stay; a blank screen prints nothing.
    int last = emu::SCREEN_ROWS;
    while (last > 0 && screen_row_utf8(m, last - 1).empty()) --last;
    for (int row = 0; row < last; ++row) std::printf("%s\n", screen_row_utf8(m, row).c_str());
    std::fflush(stdout);
}

}  // namespace host
