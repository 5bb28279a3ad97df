// Where the screen console puts its parts in a window of a given size: the emulated 80x25 screen at
// the top left, the speaker meter beside it when the window is wide enough, below it when it is tall
// enough, as one compact line under the screen when neither, and the host line on the window's last
// row. The compact line is kept in a window too short for it and the whole screen (fewer than 27
// rows): such a window, as one narrower than the screen, shows the part of the screen around the
// cursor (follow_cursor) and says so on the host line. Nothing is ever drawn past the window's edge.
#pragma once

namespace host {

struct Area {
    int top = 0, left = 0, rows = 0, cols = 0;
    bool operator==(const Area&) const = default;
};

enum class MeterPlace { Beside, Below, Compact, None };

struct ScreenLayout {
    Area screen;  // the part of the emulated screen shown, at the window's top left
    MeterPlace meter = MeterPlace::None;
    Area meter_area;         // 9 rows of 30 columns beside or below, one row compact, empty for none
    Area host_line;          // the window's last row
    bool too_small = false;  // the emulated screen is not shown whole
};

// The rows and columns of the meter's diagram and of its compact line, and the blank columns
// between the screen and the meter beside it.
constexpr int METER_ROWS = 9, METER_COLS = 30, METER_COMPACT_COLS = 69, METER_GAP = 2;

ScreenLayout layout_for(int cols, int lines);

// The window the least way moved from `first` (the first row or column shown, of `shown`) that
// still shows `cursor`, within 0..total-1: the view follows the cursor without jumping.
int follow_cursor(int first, int shown, int cursor, int total);

}  // namespace host
