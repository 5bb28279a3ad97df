/*
 * Keeps a row-major copy of the window's cells to tell a changed cell from a repeated one.
 */
#include "host/console/screen_cells.h"

#include <algorithm>

namespace host {

void DrawnCells::forget(int rows, int cols) {
    rows_ = std::max(rows, 0);
    cols_ = std::max(cols, 0);
    // Glyph 0 differs from a space, so blanks count as changed too.
    cells_.assign(size_t(rows_) * size_t(cols_), DrawnCell{});
}

bool DrawnCells::change(int row, int col, const DrawnCell& cell) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return false;
    DrawnCell& drawn = cells_[size_t(row) * size_t(cols_) + size_t(col)];
    if (drawn == cell) return false;
    drawn = cell;
    return true;
}

}  // namespace host
