// The screen console: the emulated 80x25 colour text screen drawn in the terminal with ncursesw,
// each character by its code page 437 glyph, redrawn from the machine's screen memory at most every
// 20 ms of wall time (not on every byte). Columns to the right of the screen are left for a side
// panel (the speaker meter). Keys are read with curses' keypad in real time; Ctrl-\ is Ctrl-Break
// and Ctrl-] leaves at once. In virtual time the keyboard is not read and the terminal's own
// Ctrl-C stops the run. When the run ends the terminal is given back and the last screen is
// printed to it, so the program's output stays visible.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/console/console.h"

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

    // Lines of UTF-8 text drawn to the right of the screen (from column SIDE_PANEL_COL) at each redraw.
    using SidePanel = std::function<std::vector<std::string>(emu::Machine&)>;
    void set_side_panel(SidePanel panel) { side_panel_ = std::move(panel); }
    static constexpr int SIDE_PANEL_COL = 82;

  private:
    void draw(emu::Machine& m);
    void read_keys(emu::Machine& m);
    void start_mouse();
    void read_mouse();
    bool read_keys_;
    bool active_ = false;
    bool colours_ = false;
    int64_t last_draw_wall_ns_ = 0;
    SidePanel side_panel_;
    MouseListener* mouse_ = nullptr;
};

}  // namespace host
