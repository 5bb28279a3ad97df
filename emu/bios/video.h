// The video BIOS (INT 10h) and the 80x25 colour text screen it draws at B800:0000, eight pages of
// it (page p at B800:p000, its cursor in the BIOS data area):
//   00h mode (page 0, cleared), 01h cursor shape, 02h/03h cursor position of page BH, 05h the page
//   shown, 06h/07h scroll, 08h/09h/0Ah characters on page BH, 0Eh teletype (on the page shown),
//   0Fh mode query (BH: the page shown)
// The cursor and the cells live in memory (the BIOS data area, the video memory), so a program that
// writes them directly is seen as on a PC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "emu/machine.h"

namespace emu {

constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr uint32_t TEXT_SCREEN = uint32_t(layout::TEXT_SCREEN_SEG) << 4;
constexpr uint8_t TEXT_ATTRIBUTE = 0x07;  // light grey on black

class VideoBios {
  public:
    explicit VideoBios(Machine& m);

    // Clears every page, as the POST and a mode set leave them.
    void clear_screen();
    // INT 10h.
    void service(pc::Regs& r);

    // The text screen, as the host draws it: the page shown.
    uint8_t char_at(int row, int col) const;
    // The 2 * SCREEN_COLS bytes of a row's cells (character, attribute) in video memory, for a
    // host that compares rows per line written.
    const uint8_t* row_cells(int row) const;
    uint8_t attr_at(int row, int col) const;
    int cursor_row() const;
    int cursor_col() const;
    void set_cursor(int row, int col);
    void teletype(uint8_t ch);
    // INT 10h function 0Eh for each of `count` bytes in turn, the time of all of them taken at
    // the end (MachineSettings::teletype_char_ns each): the caller sees to it that no timer falls
    // due on the way, when that matters.
    void teletype_run(const uint8_t* text, size_t count);
    // INT 10h's own routine: teletype output through it is the same as calling teletype while
    // the vector still holds it.
    pc::FarPtr routine() const { return routine_; }
    void set_routine(pc::FarPtr routine) { routine_ = routine; }
    // How often the program has placed the cursor itself (INT 10h function 02h), so that a console
    // that only sees the bytes can tell a redraw in place from new text.
    uint64_t cursor_placements = 0;

  private:
    int active_page() const;
    // Where cell (row, col) of the page shown is in memory.
    uint32_t cell(int row, int col) const;
    int cursor_row(int page) const;
    int cursor_col(int page) const;
    void set_cursor(int page, int row, int col);
    // The machine time `characters` drawn take.
    void charge(size_t characters);
    void scroll_up(int lines, int top, int left, int bottom, int right, uint8_t attr);
    void scroll_down(int lines, int top, int left, int bottom, int right, uint8_t attr);
    // Columns left..right of `row` become those of row `from`, or blanks in `attr` when from < 0.
    void move_row(int row, int from, int left, int right, uint8_t attr);
    // INT 10h's functions that are more than a line: 00h, 05h, 06h/07h, 09h/0Ah.
    void set_mode();
    void show_page(uint8_t page);
    void scroll_window(const pc::Regs& r);
    void write_cells(int page, const pc::Regs& r);

    Machine& m_;
    pc::FarPtr routine_;
};

}  // namespace emu
