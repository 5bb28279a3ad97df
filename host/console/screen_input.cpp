// The screen console's input: the keys curses reads, the mouse for the joystick that follows it,
// and the wait for either between redraws.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "host/console/keys.h"
#include "host/console/screen.h"
#include "host/console/terminal.h"
#include "host/console/wall_clock.h"

// Curses as functions, not macros with short names (refresh, move, timeout).
#define NCURSES_NOMACROS
#include <ncursesw/curses.h>

namespace host {

namespace {

// xterm's "any event" mouse mode: motion is reported with no button held too.
constexpr const char* MOUSE_ANY_EVENT_ON = "\033[?1003h";
constexpr const char* MOUSE_ANY_EVENT_OFF = "\033[?1003l";

void end_curses_and_mouse() {
    std::fputs(MOUSE_ANY_EVENT_OFF, stdout);
    std::fflush(stdout);
    endwin();
}

// Curses' codes of the keys that have a BIOS word; F1-F12 as KEY_F(n).
std::optional<emu::Keystroke> key_from_curses(int code) {
    constexpr struct {
        int code;
        uint16_t key;
    } KEYS[] = {
        {KEY_UP, bios_key::UP},       {KEY_DOWN, bios_key::DOWN},   {KEY_LEFT, bios_key::LEFT},
        {KEY_RIGHT, bios_key::RIGHT}, {KEY_HOME, bios_key::HOME},   {KEY_END, bios_key::END},
        {KEY_PPAGE, bios_key::PGUP},  {KEY_NPAGE, bios_key::PGDN},  {KEY_IC, bios_key::INS},
        {KEY_DC, bios_key::DEL},      {KEY_ENTER, bios_key::ENTER}, {KEY_BACKSPACE, bios_key::BACKSPACE}};
    for (const auto& k : KEYS)
        if (k.code == code) return emu::Keystroke{k.key};
    for (int n = 1; n <= 12; ++n)
        if (code == KEY_F(n)) return function_key(n);
    return std::nullopt;
}

}  // namespace

void ScreenConsole::read_keys(emu::Machine& m) {
    wint_t ch = 0;
    for (int got = get_wch(&ch); got != ERR; got = get_wch(&ch)) {
        if (got == KEY_CODE_YES) {
            if (ch == KEY_MOUSE) {
                read_mouse();
            } else if (ch == KEY_RESIZE) {
                ::clear();
                forget_drawn();
                draw(m);
            } else if (const auto key = key_from_curses(int(ch))) {
                m.keyboard().press(*key);
            }
            continue;
        }
        const HostKey key = host_key_from_char(char32_t(ch));
        if (key.kind == HostKey::Kind::Quit) throw emu::HostQuit{QUIT_KEY_STATUS};
        if (key.kind != HostKey::Kind::Press) continue;
        if (key.key.ctrl_break || key.key.bios_key == bios_key::CTRL_C) break_typed_wall_ns_ = wall_ns();
        m.keyboard().press(key.key);
    }
}

// --- the mouse, for the joystick source that follows it ---------------------------------------

void ScreenConsole::start_mouse() {
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);  // presses and releases as they come, no click detection
    std::fputs(MOUSE_ANY_EVENT_ON, stdout);
    std::fflush(stdout);
    set_terminal_restore(end_curses_and_mouse);
}

void ScreenConsole::read_mouse() {
    MEVENT event;
    if (getmouse(&event) != OK) return;
    mouse_->mouse_moved(event.x + first_col_, event.y + first_row_);  // a small window shows a part
    // Any button is the fire button.
    if (event.bstate & (BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED)) mouse_->mouse_button(true);
    if (event.bstate & (BUTTON1_RELEASED | BUTTON2_RELEASED | BUTTON3_RELEASED)) mouse_->mouse_button(false);
}

void ScreenConsole::pump(emu::Machine& m, emu::TimeNs max_wait_ns) {
    if (!active_) return;
    refresh(m);
    read_keys(m);
    if (max_wait_ns <= 0) return;
    // Sleep until a key comes or the wait is over, but not past the next redraw.
    const emu::TimeNs wait = std::min<emu::TimeNs>(max_wait_ns, REFRESH_NS);
    if (keyboard_hung_up()) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        return;
    }
    switch (look_at_keyboard(wait)) {
        case KeyboardLook::Keys:
            read_keys(m);
            break;
        case KeyboardLook::HungUp:
            note_keyboard_hung_up();
            break;
        case KeyboardLook::Quiet:
            break;
    }
}

}  // namespace host
