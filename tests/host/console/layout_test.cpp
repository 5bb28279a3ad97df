// The screen console's layout for a window size: the emulated screen, the meter beside, below,
// compact or left out, the host line on the last row; a small window shows the part of the screen
// around the cursor.
#include "host/console/layout.h"

#include <gtest/gtest.h>

namespace {

using host::Area;
using host::MeterPlace;

TEST(Layout, EveryWindowSize) {
    const struct {
        int cols, lines;
        Area screen;
        MeterPlace meter;
        Area meter_area;
        int host_row;
        bool too_small;
    } cases[] = {
        // Smaller than the screen and the compact meter: the meter keeps its row, the screen
        // shows its rows around the cursor (in playback the blank ones at the top go).
        {60, 20, {0, 0, 18, 60}, MeterPlace::Compact, {18, 0, 1, 60}, 19, true},
        {80, 24, {0, 0, 22, 80}, MeterPlace::Compact, {22, 0, 1, 69}, 23, true},
        {80, 25, {0, 0, 23, 80}, MeterPlace::Compact, {23, 0, 1, 69}, 24, true},
        {80, 26, {0, 0, 24, 80}, MeterPlace::Compact, {24, 0, 1, 69}, 25, true},
        {80, 3, {0, 0, 1, 80}, MeterPlace::Compact, {1, 0, 1, 69}, 2, true},
        // Room for the whole screen and one more line: the compact meter under the screen.
        {80, 27, {0, 0, 25, 80}, MeterPlace::Compact, {25, 0, 1, 69}, 26, false},
        {90, 30, {0, 0, 25, 80}, MeterPlace::Compact, {25, 0, 1, 69}, 29, false},
        {111, 26 + 1, {0, 0, 25, 80}, MeterPlace::Compact, {25, 0, 1, 69}, 26, false},
        // Tall enough for the diagram below the screen, centred under it.
        {80, 35, {0, 0, 25, 80}, MeterPlace::Below, {25, 25, 9, 30}, 34, false},
        {100, 40, {0, 0, 25, 80}, MeterPlace::Below, {25, 25, 9, 30}, 39, false},
        // Wide enough: beside the screen, two blank columns between.
        {112, 26, {0, 0, 25, 80}, MeterPlace::Beside, {0, 82, 9, 30}, 25, false},
        {120, 40, {0, 0, 25, 80}, MeterPlace::Beside, {0, 82, 9, 30}, 39, false},
        {200, 60, {0, 0, 25, 80}, MeterPlace::Beside, {0, 82, 9, 30}, 59, false},
        // Wide but short: the meter still fits beside the rows there are.
        {120, 12, {0, 0, 11, 80}, MeterPlace::Beside, {0, 82, 9, 30}, 11, true},
        // Degenerate windows draw nothing past their edge.
        {80, 1, {0, 0, 0, 80}, MeterPlace::None, {}, 0, true},
        {80, 2, {0, 0, 1, 80}, MeterPlace::None, {}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.lines);
        const host::ScreenLayout l = host::layout_for(c.cols, c.lines);
        EXPECT_EQ(l.screen, c.screen);
        EXPECT_EQ(l.meter, c.meter);
        EXPECT_EQ(l.meter_area, c.meter_area);
        EXPECT_EQ(l.host_line, (Area{c.host_row, 0, 1, c.cols}));
        EXPECT_EQ(l.too_small, c.too_small);
        // No two parts share a cell, and every part is inside the window.
        const Area parts[] = {l.screen, l.meter_area, l.host_line};
        for (const Area& a : parts) {
            EXPECT_LE(a.top + a.rows, c.lines);
            EXPECT_LE(a.left + a.cols, c.cols);
        }
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j) {
                const Area &a = parts[i], &b = parts[j];
                const bool apart = a.rows == 0 || b.rows == 0 || a.top + a.rows <= b.top ||
                                   b.top + b.rows <= a.top || a.left + a.cols <= b.left ||
                                   b.left + b.cols <= a.left;
                EXPECT_TRUE(apart) << "parts " << i << " and " << j << " overlap";
            }
    }
    EXPECT_EQ(host::layout_for(0, 0).host_line.rows, 0);
}

TEST(Layout, TheViewFollowsTheCursorWithoutJumping) {
    const struct {
        int first, shown, cursor, total, expected;
    } cases[] = {
        {0, 23, 10, 25, 0},   // the cursor in view: the view stays
        {0, 23, 24, 25, 2},   // the cursor on the last row: just enough to show it
        {2, 23, 12, 25, 2},   // back in the middle: no jump back
        {2, 23, 0, 25, 0},    // the top row
        {0, 25, 24, 25, 0},   // the whole screen shown
        {0, 60, 79, 80, 20},  // columns alike
        {0, 19, 30, 25, 6},   // a cursor off the screen counts as its last row
        {0, 0, 5, 25, 0},     // nothing shown
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::follow_cursor(c.first, c.shown, c.cursor, c.total), c.expected)
            << c.first << " " << c.shown << " " << c.cursor << " " << c.total;
}

}  // namespace
