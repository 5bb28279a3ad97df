/*
 * Works out sizes and positions only, keeping no state: layout_for() divides a window among the
 * parts, and follow_cursor() picks the stretch of rows or columns to show when not all fit.
 */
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
    // The host line's row is set aside first, so a window of one line has no screen rows at all.
    const int screen_rows = std::min(emu::SCREEN_ROWS, lines - 1);
    const int screen_cols = std::min(emu::SCREEN_COLS, cols);
    l.screen = {0, 0, screen_rows, screen_cols};
    l.too_small = screen_rows < emu::SCREEN_ROWS || screen_cols < emu::SCREEN_COLS;
    const int rows_under_screen = lines - 1 - screen_rows;
    // Beside takes 80 + 2 + 30 = 112 columns and 10 lines, even if the screen is cut; below takes
    // the whole screen and 35 lines.
    if (cols >= emu::SCREEN_COLS + METER_GAP + METER_COLS && lines - 1 >= METER_ROWS) {
        l.meter = MeterPlace::Beside;
        l.meter_area = {0, emu::SCREEN_COLS + METER_GAP, METER_ROWS, METER_COLS};
    } else if (!l.too_small && rows_under_screen >= METER_ROWS && cols >= METER_COLS) {
        l.meter = MeterPlace::Below;
        l.meter_area = {screen_rows, (screen_cols - METER_COLS) / 2, METER_ROWS, METER_COLS};
    } else if (rows_under_screen >= 1) {
        l.meter = MeterPlace::Compact;
        l.meter_area = {screen_rows, 0, 1, std::min(cols, METER_COMPACT_COLS)};
    }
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
