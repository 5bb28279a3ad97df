/*
 * Turns character and attribute bytes into pixels, either for the whole screen at once or just for
 * the cells that differ from the last paint. Both ways first turn the cursor shape into scan
 * lines, then hand cells to draw_cell, with an empty cursor range wherever the cursor is not. The
 * painter keeps the bytes, phase and cursor it drew last. That record holds only while the same
 * image and position are passed in, so after a change of either, forget() must come before the
 * next paint.
 */
#include "render/text_screen.h"

#include <algorithm>

#include "render/vga_font.h"

namespace render {

// The DAC values of the VGA's text palette, 0x2A and 0x15 of 0x3F (AAh and 55h), brown's green
// halved.
const std::array<Pixel, 16> VGA_COLOURS = {
    rgb(0x00, 0x00, 0x00), rgb(0x00, 0x00, 0xAA), rgb(0x00, 0xAA, 0x00), rgb(0x00, 0xAA, 0xAA),
    rgb(0xAA, 0x00, 0x00), rgb(0xAA, 0x00, 0xAA), rgb(0xAA, 0x55, 0x00), rgb(0xAA, 0xAA, 0xAA),
    rgb(0x55, 0x55, 0x55), rgb(0x55, 0x55, 0xFF), rgb(0x55, 0xFF, 0x55), rgb(0x55, 0xFF, 0xFF),
    rgb(0xFF, 0x55, 0x55), rgb(0xFF, 0x55, 0xFF), rgb(0xFF, 0xFF, 0x55), rgb(0xFF, 0xFF, 0xFF),
};

// Times below zero count as frame 0, with both on. At frame 20 the cursor is on again (20 % 16 =
// 4) while blinking text is off (20 % 32 = 20).
BlinkPhase blink_phase_at(int64_t time_ns) {
    const int64_t frame = time_ns < 0 ? 0 : time_ns / VGA_FRAME_NS;
    return {frame % 16 < 8, frame % 32 < 16};
}

CursorLines cursor_lines(uint16_t shape) {
    int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
    // The default range, 0 to -1, matches no row in draw_cell.
    if (shape & 0x2000 || start > end) return {};
    if (end < 8) {
        // A shape in the CGA's eight lines, stretched over sixteen; the underline keeps its two
        // lines, one above the cell's last.
        if (end == start + 1) return {2 * end - 1, 2 * end};
        // Each line becomes two: 4-7 gives 8-15, and the block 0-7 gives 0-15.
        return {2 * start, 2 * end + 1};
    }
    // An end of 8 or more already counts in sixteen lines and is cut to 15; a start beyond that
    // leaves an empty range.
    return {start, end < CELL_HEIGHT ? end : CELL_HEIGHT - 1};
}

// Rows outside the image are skipped, but columns are not checked: x to x + 8 must lie within the
// image.
void draw_cell(Image& image, int x, int y, uint8_t character, uint8_t attribute, BlinkPhase phase,
               bool blink_attribute, CursorLines cursor) {
    const Pixel fg = VGA_COLOURS[attribute & 0x0F];
    // Attribute 9Eh has background 1 (blue) with blinking on and 9 (bright blue) with it off.
    const Pixel bg = VGA_COLOURS[blink_attribute ? (attribute >> 4) & 0x07 : attribute >> 4];
    const bool hidden = blink_attribute && (attribute & 0x80) && !phase.text_on;
    const Glyph& glyph = vga_font().glyphs[character];
    const bool line_character = character >= 0xC0 && character <= 0xDF;
    for (int row = 0; row < CELL_HEIGHT; ++row) {
        if (y + row < 0 || y + row >= image.height) continue;
        Pixel* out = image.row(y + row) + x;
        const bool cursor_row = phase.cursor_on && row >= cursor.first && row <= cursor.last;
        // Hiding clears only the glyph's bits, so the cursor still shows over a character in its
        // off phase.
        const unsigned bits = hidden ? 0u : glyph[size_t(row)];
        for (int col = 0; col < 8; ++col) out[col] = cursor_row || (bits & (0x80u >> col)) ? fg : bg;
        out[8] = cursor_row || (line_character && (bits & 1u)) ? fg : bg;
    }
}

void draw_text_screen(Image& image, int x, int y, const TextScreen& screen, BlinkPhase phase) {
    const CursorLines cursor = cursor_lines(screen.cursor_shape);
    for (int row = 0; row < TEXT_ROWS; ++row)
        for (int col = 0; col < TEXT_COLS; ++col) {
            const uint8_t* cell = screen.cells + 2 * (row * TEXT_COLS + col);
            const bool here = row == screen.cursor_row && col == screen.cursor_col;
            draw_cell(image, x + col * CELL_WIDTH, y + row * CELL_HEIGHT, cell[0], cell[1], phase,
                      screen.blink_attribute, here ? cursor : CursorLines{});
        }
}

std::vector<Rect> TextScreenPainter::paint(Image& image, int x, int y, const TextScreen& screen,
                                           BlinkPhase phase) {
    const CursorLines cursor = cursor_lines(screen.cursor_shape);
    const bool everything = !known_ || screen.blink_attribute != blink_attribute_;
    const bool text_turned = phase.text_on != phase_.text_on;
    const bool cursor_changed = everything || phase.cursor_on != phase_.cursor_on ||
                                cursor.first != cursor_.first || cursor.last != cursor_.last ||
                                screen.cursor_row != cursor_row_ || screen.cursor_col != cursor_col_;
    // A turned phase leaves the bytes equal, so the row comparison below must not skip rows that
    // may hold blinking cells.
    const bool blinking_turned = text_turned && screen.blink_attribute;
    std::vector<Rect> changed;
    for (int row = 0; row < TEXT_ROWS; ++row) {
        // Most rows are as they were: one comparison of the row's bytes.
        const size_t row_at = size_t(2 * row * TEXT_COLS);
        if (!everything && !blinking_turned &&
            !(cursor_changed && (row == screen.cursor_row || row == cursor_row_)) &&
            std::equal(screen.cells + row_at, screen.cells + row_at + 2 * TEXT_COLS,
                       drawn_.begin() + long(row_at)))
            continue;
        int first = TEXT_COLS, last = -1;
        for (int col = 0; col < TEXT_COLS; ++col) {
            const size_t at = size_t(2 * (row * TEXT_COLS + col));
            const uint8_t ch = screen.cells[at], attr = screen.cells[at + 1];
            const bool here = row == screen.cursor_row && col == screen.cursor_col;
            const bool was_here = row == cursor_row_ && col == cursor_col_;
            // Both cursor cells count: the one it left is drawn without it, the one it entered
            // with it.
            const bool redraw = everything || ch != drawn_[at] || attr != drawn_[at + 1] ||
                                (text_turned && screen.blink_attribute && (attr & 0x80)) ||
                                (cursor_changed && (here || was_here));
            if (!redraw) continue;
            drawn_[at] = ch;
            drawn_[at + 1] = attr;
            draw_cell(image, x + col * CELL_WIDTH, y + row * CELL_HEIGHT, ch, attr, phase,
                      screen.blink_attribute, here ? cursor : CursorLines{});
            if (col < first) first = col;
            last = col;
        }
        // One span per row, unchanged cells between included: changes in columns 3 and 7 give 45
        // pixels from x + 27.
        if (last >= 0)
            changed.push_back({x + first * CELL_WIDTH, y + row * CELL_HEIGHT, (last - first + 1) * CELL_WIDTH,
                               CELL_HEIGHT});
    }
    // Stored only after the loop, which needs the previous values to find the cursor's old cell.
    known_ = true;
    phase_ = phase;
    blink_attribute_ = screen.blink_attribute;
    cursor_row_ = screen.cursor_row;
    cursor_col_ = screen.cursor_col;
    cursor_ = cursor;
    return changed;
}

}  // namespace render
