#include "host/console/layout.h"

#include <algorithm>

#include "emu/bios/bios.h"

namespace host {

ScreenLayout layout_for(int cols, int lines) {
    ScreenLayout l;
    if (cols <= 0 || lines <= 0) {
        l.too_small = true;
        return l;
    }
    l.host_line = {lines - 1, 0, 1, cols};
    const int screen_cols = std::min(emu::SCREEN_COLS, cols);
    const bool whole_screen_fits = lines - 1 >= emu::SCREEN_ROWS && cols >= emu::SCREEN_COLS;
    int screen_rows = std::min(emu::SCREEN_ROWS, lines - 1);
    if (cols >= emu::SCREEN_COLS + METER_GAP + METER_COLS && lines - 1 >= METER_ROWS) {
        l.meter = MeterPlace::Beside;
        l.meter_area = {0, emu::SCREEN_COLS + METER_GAP, METER_ROWS, METER_COLS};
    } else if (whole_screen_fits && lines - 1 - emu::SCREEN_ROWS >= METER_ROWS && cols >= METER_COLS) {
        l.meter = MeterPlace::Below;
        l.meter_area = {emu::SCREEN_ROWS, (screen_cols - METER_COLS) / 2, METER_ROWS, METER_COLS};
    } else if (lines >= 3) {
        // The compact line takes a row from the screen when it must: the rows shown are those
        // around the cursor, and during playback the screen's top rows above the program's status
        // are blank (80x24 and 80x25, the most common sizes, lose those and keep the meter).
        screen_rows = std::min(emu::SCREEN_ROWS, lines - 2);
        l.meter = MeterPlace::Compact;
        l.meter_area = {screen_rows, 0, 1, std::min(cols, METER_COMPACT_COLS)};
    }
    l.screen = {0, 0, screen_rows, screen_cols};
    l.too_small = screen_rows < emu::SCREEN_ROWS || screen_cols < emu::SCREEN_COLS;
    return l;
}

int follow_cursor(int first, int shown, int cursor, int total) {
    if (shown >= total || shown <= 0) return 0;
    cursor = std::clamp(cursor, 0, total - 1);
    // Showing 10 of 25 with the cursor at 20, a `first` of 0 moves to 11, just enough.
    first = std::clamp(first, cursor - shown + 1, cursor);
    return std::clamp(first, 0, total - shown);
}

}  // namespace host
