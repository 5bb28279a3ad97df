// The screen console: the emulated 80x25 colour text screen drawn in the terminal with ncursesw,
// each character by its code page 437 glyph, redrawn from the machine's screen memory at most every
// 20 ms of wall time (not on every byte). A redraw gives curses only the cells that changed since
// the last one, and an unchanged frame is not refreshed at all (screen_cells.h). The speaker meter and the
// host line are laid out for the window's size (layout.h) at every redraw, so a resized window is drawn anew;
// a window smaller than the screen shows the part around the cursor. Colour (the CGA's, the meter's level
// zones) unless the terminal has none or NO_COLOR is set. In a locale without UTF-8 (LANG=C) the
// glyphs are drawn in ASCII and the terminal's own line drawing instead (narrow_glyphs.h). Keys are read with
// curses' keypad in real time; Ctrl-\ is Ctrl-Break and Ctrl-] leaves at once. In virtual time the keyboard
// is not read and the terminal's own Ctrl-C stops the run. When the run ends the terminal is given back and
// the last screen is printed to it, so the program's output stays visible.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "emu/bios/bios.h"
#include "host/console/console.h"
#include "host/console/host_line.h"
#include "host/console/layout.h"
#include "host/console/screen_cells.h"

namespace host {

class ScreenConsole : public Console {
  public:
    explicit ScreenConsole(bool read_keys) : read_keys_(read_keys) {}
    ~ScreenConsole() override;
    void attach(emu::Machine& m) override;
    void pump(emu::Machine& m, emu::TimeNs max_wait_ns) override;
    void refresh(emu::Machine& m) override;
    void finish(emu::Machine& m) override;
    bool follow_mouse(MouseListener* listener) override {
        mouse_ = listener;
        return true;
    }

    bool shows_meter() const override { return true; }
    void show_run(RunView view) override { view_ = std::move(view); }
    // One refresh: the machine's events are handled in the wake-ups that draw it.
    emu::TimeNs run_ahead_ns() const override { return REFRESH_NS; }

  private:
    void draw(emu::Machine& m);
    void draw_screen(emu::Machine& m, const Area& area);
    void draw_meter(emu::Machine& m, const ScreenLayout& layout);
    void draw_host_line(emu::Machine& m, const Area& area, bool too_small);
    void draw_text(int row, int col, int cols, const std::string& utf8, const std::string& tones,
                   bool reverse = false);
    void put(int row, int col, char32_t glyph, uint32_t look, int16_t pair);
    void forget_drawn();
    void read_keys(emu::Machine& m);
    void start_mouse();
    void read_mouse();
    bool read_keys_;
    bool active_ = false;
    bool colours_ = false;
    bool ascii_only_ = false;  // the locale has no UTF-8: ASCII and line drawing (narrow_glyphs.h)
    int64_t last_draw_wall_ns_ = 0;
    RunView view_;
    int drawn_cols_ = -1, drawn_lines_ = -1;  // the window size of the last redraw
    int first_row_ = 0, first_col_ = 0;       // the screen's part shown in a small window
    // What curses was last given, to hand it only what changed.
    DrawnCells drawn_;
    bool frame_changed_ = false;  // cells given to curses since the last refresh
    // The screen memory, the view and its place as last drawn: an unchanged row is not gone over.
    std::array<uint8_t, 2 * emu::SCREEN_ROWS * emu::SCREEN_COLS> drawn_memory_{};
    bool screen_known_ = false;
    Area drawn_screen_area_;
    int drawn_first_row_ = 0, drawn_first_col_ = 0;
    // Each window row's text as last drawn (the meter's rows, the host line): an unchanged one is
    // not gone over.
    struct DrawnText {
        int col = -1, cols = 0;
        std::string utf8, tones;
        bool reverse = false;
    };
    std::vector<DrawnText> drawn_texts_;
    // The host line's state and width as last drawn: its text is made again only when they change.
    HostLineState drawn_host_state_;
    int drawn_host_cols_ = -1;
    int cursor_shown_ = -1, cursor_row_ = 0, cursor_col_ = 0;  // as last refreshed; -1: not yet
    int64_t break_typed_wall_ns_ = -1;
    MouseListener* mouse_ = nullptr;
};

}  // namespace host
