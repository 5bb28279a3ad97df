#include "host/console/screen.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emu/bios/bios.h"
#include "host/console/cp437.h"
#include "host/console/narrow_glyphs.h"
#include "host/console/screen_text.h"
#include "host/console/terminal.h"
#include "host/console/wall_clock.h"

// Curses as functions, not macros with short names (refresh, move, timeout).
#define NCURSES_NOMACROS
#include <ncursesw/curses.h>

namespace host {

namespace {

constexpr int ESCAPE_DELAY_MS = 25;
// The CGA's colour numbers (blue is 1, red 4) as curses numbers them (red 1, blue 4).
constexpr short CURSES_COLOUR[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void end_curses() {
    endwin();
}

short pair_of(uint8_t attr) {
    return short(1 + (attr & 7) * 8 + ((attr >> 4) & 7));
}

}  // namespace

ScreenConsole::~ScreenConsole() {
    if (active_) restore_terminal();
}

void ScreenConsole::attach(emu::Machine& m) {
    // Curses draws wide characters only in a UTF-8 locale; the glyphs need one.
    if (!std::setlocale(LC_ALL, "")) std::setlocale(LC_ALL, "C.UTF-8");
    // A locale that is not UTF-8 says the terminal shows no more than ASCII.
    ascii_only_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0;
    set_escdelay(ESCAPE_DELAY_MS);
    initscr();
    // Until it has been suspended and resumed once, ncurses (6.x) flushes its output at every
    // cursor move of a refresh: a frame of the moving meter went out in three writes. Suspended
    // here, before anything is drawn; the first refresh resumes it, and a frame is one write.
    endwin();
    set_terminal_restore(end_curses);
    active_ = true;
    noecho();
    nonl();
    if (read_keys_)
        raw();  // Ctrl-C, Ctrl-\ and Ctrl-Z are keys for the program
    else
        cbreak();  // the terminal's own Ctrl-C still stops the run
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    // No look at the input during a refresh: a frame is a few cells, nothing worth cutting short.
    typeahead(-1);
    // NO_COLOR (no-color.org): set and not empty, the look is monochrome.
    const char* no_color = std::getenv("NO_COLOR");
    const bool colour_wanted = !(no_color && *no_color);
    if (colour_wanted && has_colors() && start_color() == OK && COLOR_PAIRS > 64) {
        colours_ = true;
        for (int fg = 0; fg < 8; ++fg)
            for (int bg = 0; bg < 8; ++bg)
                init_pair(short(1 + fg * 8 + bg), CURSES_COLOUR[fg], CURSES_COLOUR[bg]);
    }
    draw(m);
    // After the first refresh: curses' resuming would turn its own mouse mode on over the
    // any-event mode the mouse needs.
    if (mouse_) start_mouse();
}

void ScreenConsole::draw(emu::Machine& m) {
    last_draw_wall_ns_ = wall_ns();
    const ScreenLayout layout = layout_for(COLS, LINES);
    if (COLS != drawn_cols_ || LINES != drawn_lines_) {
        // A new size: every part moves, so nothing drawn before may stay.
        erase();
        drawn_cols_ = COLS;
        drawn_lines_ = LINES;
        forget_drawn();
    }
    draw_screen(m, layout.screen);
    draw_meter(m, layout);
    draw_host_line(m, layout.host_line, layout.too_small);
    const emu::VideoBios& video = m.bios().video();
    const int row = video.cursor_row() - first_row_, col = video.cursor_col() - first_col_;
    const int shown = row >= 0 && row < layout.screen.rows && col >= 0 && col < layout.screen.cols;
    const bool cursor_moved = shown != cursor_shown_ || (shown && (row != cursor_row_ || col != cursor_col_));
    // Nothing new to show: no refresh, so no output and no system call for this frame.
    if (!frame_changed_ && !cursor_moved) return;
    if (shown) {
        curs_set(1);
        ::move(row, col);
    } else {
        curs_set(0);
    }
    ::refresh();
    frame_changed_ = false;
    cursor_shown_ = shown;
    cursor_row_ = row;
    cursor_col_ = col;
}

// The window was cleared or resized: everything is drawn anew.
void ScreenConsole::forget_drawn() {
    drawn_.forget(LINES, COLS);
    screen_known_ = false;
    drawn_texts_.assign(size_t(std::max(LINES, 0)), DrawnText{});
    drawn_host_cols_ = -1;
    frame_changed_ = true;
}

void ScreenConsole::put(int row, int col, char32_t glyph, uint32_t look, int16_t pair) {
    if (!drawn_.change(row, col, DrawnCell{glyph, look, pair})) return;
    frame_changed_ = true;
    if (ascii_only_) {
        const NarrowGlyph narrow = narrow_glyph(glyph);
        const chtype ch =
            narrow.acs ? NCURSES_ACS(narrow.acs) : chtype(static_cast<unsigned char>(narrow.ascii));
        mvaddch(row, col, ch | attr_t(look) | COLOR_PAIR(pair));
        return;
    }
    wchar_t text[2] = {wchar_t(glyph), 0};
    cchar_t cell;
    setcchar(&cell, text, attr_t(look), pair, nullptr);
    mvadd_wch(row, col, &cell);
}

void ScreenConsole::draw_screen(emu::Machine& m, const Area& area) {
    emu::VideoBios& video = m.bios().video();
    first_row_ = follow_cursor(first_row_, area.rows, video.cursor_row(), emu::SCREEN_ROWS);
    first_col_ = follow_cursor(first_col_, area.cols, video.cursor_col(), emu::SCREEN_COLS);
    // A row is gone over only when its characters or attributes changed, or the view did.
    const bool same_view = screen_known_ && area == drawn_screen_area_ && first_row_ == drawn_first_row_ &&
                           first_col_ == drawn_first_col_;
    screen_known_ = true;
    drawn_screen_area_ = area;
    drawn_first_row_ = first_row_;
    drawn_first_col_ = first_col_;
    constexpr size_t ROW_BYTES = 2 * emu::SCREEN_COLS;
    for (int r = 0; r < area.rows; ++r) {
        const size_t offset = size_t(first_row_ + r) * ROW_BYTES;
        const uint8_t* cells = m.memory.data() + emu::TEXT_SCREEN + offset;
        uint8_t* drawn = drawn_memory_.data() + offset;
        if (same_view && std::memcmp(cells, drawn, ROW_BYTES) == 0) continue;
        std::memcpy(drawn, cells, ROW_BYTES);
        for (int c = 0; c < area.cols; ++c) {
            const int col = first_col_ + c;
            const uint8_t attr = cells[2 * col + 1];
            attr_t look = (attr & 0x08) ? A_BOLD : A_NORMAL;
            short pair = 0;
            if (colours_)
                pair = pair_of(attr);
            else if (attr & 0x70)
                look |= A_REVERSE;
            put(area.top + r, area.left + c, cp437_to_unicode(cells[2 * col]), uint32_t(look), pair);
        }
    }
}

// UTF-8 text from `col` on, at most `cols` columns, each character in the look its tone asks for.
void ScreenConsole::draw_text(int row, int col, int cols, const std::string& utf8, const std::string& tones,
                              bool reverse) {
    if (row >= 0 && size_t(row) < drawn_texts_.size()) {
        DrawnText& drawn = drawn_texts_[size_t(row)];
        if (drawn.col == col && drawn.cols == cols && drawn.reverse == reverse && drawn.utf8 == utf8 &&
            drawn.tones == tones)
            return;
        drawn.col = col;
        drawn.cols = cols;
        drawn.reverse = reverse;
        drawn.utf8 = utf8;
        drawn.tones = tones;
    }
    size_t i = 0;
    for (int n = 0; n < cols && i < utf8.size(); ++n) {
        char32_t c = static_cast<unsigned char>(utf8[i++]);
        const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        for (int k = 0; k < more && i < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3F);
        const char tone = size_t(n) < tones.size() ? tones[size_t(n)] : '.';
        attr_t look = A_NORMAL;
        short pair = 0;
        if (tone == 'd') look = A_DIM;
        if (reverse) look |= A_REVERSE;
        if (colours_ && (tone == 'g' || tone == 'y' || tone == 'r')) {
            // The CGA's bright green, yellow and red.
            pair = pair_of(tone == 'g' ? 0x02 : tone == 'y' ? 0x06 : 0x04);
            look = A_BOLD;
        }
        put(row, col + n, c, uint32_t(look), pair);
    }
}

void ScreenConsole::draw_meter(emu::Machine& m, const ScreenLayout& layout) {
    if (!view_.meter || layout.meter == MeterPlace::None) return;
    const MeterView meter = view_.meter(m, layout.meter == MeterPlace::Compact);
    const Area& a = layout.meter_area;
    if (layout.meter == MeterPlace::Compact) {
        draw_text(a.top, a.left, a.cols, meter.compact, meter.compact_tones);
        return;
    }
    for (int r = 0; r < a.rows && size_t(r) < meter.rows.size(); ++r)
        draw_text(a.top + r, a.left, a.cols, meter.rows[size_t(r)],
                  size_t(r) < meter.tones.size() ? meter.tones[size_t(r)] : std::string());
}

void ScreenConsole::draw_host_line(emu::Machine& m, const Area& area, bool too_small) {
    if (area.rows <= 0) return;
    HostLineState state = view_.status ? view_.status(m) : HostLineState{};
    state.keys_read = read_keys_;
    state.too_small = too_small;
    constexpr int64_t BREAK_NOTICE_NS = 3'000'000'000;
    state.break_just_typed = break_typed_wall_ns_ >= 0 && wall_ns() - break_typed_wall_ns_ < BREAK_NOTICE_NS;
    if (state == drawn_host_state_ && area.cols == drawn_host_cols_) return;
    drawn_host_state_ = state;
    drawn_host_cols_ = area.cols;
    const std::string text = host_line_text(state, area.cols);
    // (The last cell of the window's last row cannot move the cursor on; curses still draws it.)
    draw_text(area.top, area.left, area.cols, text, std::string(), true);
}

void ScreenConsole::refresh(emu::Machine& m) {
    if (!active_ || wall_ns() - last_draw_wall_ns_ < REFRESH_NS) return;
    if (!read_keys_) {
        // In virtual time no key reaches the program, but a resized window must still be seen:
        // curses reports the new size as a key.
        wint_t ch = 0;
        for (int got = get_wch(&ch); got != ERR; got = get_wch(&ch))
            if (got == KEY_CODE_YES && ch == KEY_RESIZE) forget_drawn();  // curses' window was resized
    }
    draw(m);
}

void ScreenConsole::finish(emu::Machine& m) {
    if (!active_) return;
    draw(m);
    active_ = false;
    restore_terminal();
    // The last screen stays in the terminal, without the blank rows at the bottom.
    print_last_screen(m);
}

}  // namespace host
