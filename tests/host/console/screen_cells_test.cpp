// What the screen console last gave curses for each cell: only a changed cell is drawn again, and
// after the window is forgotten (cleared, resized) every cell is drawn anew; nothing past its edge.
#include "host/console/screen_cells.h"

#include <gtest/gtest.h>

namespace {

using host::DrawnCell;
using host::DrawnCells;

TEST(DrawnCells, OnlyAChangedCellIsDrawnAgain) {
    DrawnCells drawn;
    drawn.forget(3, 4);
    const DrawnCell a{U'A', 0, 1}, blank{U' ', 0, 0};
    EXPECT_TRUE(drawn.change(1, 2, a)) << "never drawn: to be drawn";
    EXPECT_FALSE(drawn.change(1, 2, a)) << "the same again: nothing to draw";
    EXPECT_TRUE(drawn.change(0, 0, blank)) << "a blank is drawn too: the window's own content is not known";
    EXPECT_FALSE(drawn.change(0, 0, blank));
    // Each part of a cell counts: the character, the attributes, the colour pair.
    const DrawnCell changed[] = {{U'B', 0, 1}, {U'A', 1, 1}, {U'A', 0, 2}};
    for (const DrawnCell& c : changed) {
        EXPECT_TRUE(drawn.change(1, 2, c));
        EXPECT_TRUE(drawn.change(1, 2, a)) << "and back";
    }
    EXPECT_TRUE(drawn.change(2, 3, a)) << "the same cell elsewhere is its own";
}

TEST(DrawnCells, ForgettingDrawsEveryCellAnew) {
    DrawnCells drawn;
    drawn.forget(2, 2);
    const DrawnCell a{U'A', 0, 0};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) ASSERT_TRUE(drawn.change(r, c, a));
    // Cleared at the same size, or resized: nothing drawn before is known to be there.
    for (const auto& [rows, cols] : {std::pair{2, 2}, std::pair{3, 5}, std::pair{1, 1}}) {
        drawn.forget(rows, cols);
        EXPECT_EQ(drawn.rows(), rows);
        EXPECT_EQ(drawn.cols(), cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                EXPECT_TRUE(drawn.change(r, c, a)) << rows << "x" << cols << " at " << r << "," << c;
                EXPECT_FALSE(drawn.change(r, c, a));
            }
    }
}

TEST(DrawnCells, NothingPastTheWindowsEdge) {
    DrawnCells drawn;
    const DrawnCell a{U'A', 0, 0};
    EXPECT_FALSE(drawn.change(0, 0, a)) << "no window yet";
    drawn.forget(2, 3);
    for (const auto& [row, col] :
         {std::pair{-1, 0}, std::pair{0, -1}, std::pair{2, 0}, std::pair{0, 3}, std::pair{5, 7}})
        EXPECT_FALSE(drawn.change(row, col, a)) << row << "," << col;
    drawn.forget(-1, 4);
    EXPECT_EQ(drawn.rows(), 0);
    EXPECT_FALSE(drawn.change(0, 0, a));
}

}  // namespace
