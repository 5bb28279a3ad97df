// What the screen console last gave curses for each cell of the window, so a redraw hands on only
// the cells that changed: an unchanged frame draws nothing and needs no refresh, a moving meter
// draws only its moving cells. Forgotten whenever the window is cleared or resized, so the next
// frame is drawn whole.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// One cell as drawn: its character, the curses attributes and colour pair.
struct DrawnCell {
    char32_t glyph = 0;  // 0: not known (never drawn, or the window was cleared since)
    uint32_t look = 0;
    int16_t pair = 0;
    bool operator==(const DrawnCell&) const = default;
};

class DrawnCells {
  public:
    // A window of `rows` by `cols`, nothing known in it.
    void forget(int rows, int cols);
    // Records `cell` at (row, col); true when it differs from what is there, so it is to be drawn.
    // Outside the window: false, nothing is ever drawn past its edge.
    bool change(int row, int col, const DrawnCell& cell);
    int rows() const { return rows_; }
    int cols() const { return cols_; }

  private:
    int rows_ = 0, cols_ = 0;
    std::vector<DrawnCell> cells_;
};

}  // namespace host
