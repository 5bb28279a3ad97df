// The script: a timeline of keys, joystick moves and screen snapshots that drives a run without a
// person. One event a line, "AT ACTION ARGS"; "#" at the start of a word begins a comment (except
// where a key name is expected, so "key #" presses "#"). AT is seconds of machine time, absolute
// ("1.5") or after the previous line's time ("+0.25"); times never go back and stay within
// SCRIPT_MAX_SECONDS. Actions:
//   key NAME [COUNT]   COUNT presses (default 1), 20 ms apart
//   type TEXT          the printable characters of TEXT, 20 ms apart; TEXT runs from after the blanks
//                      that follow "type" up to the end of the line or a word starting with "#",
//                      trailing blanks dropped
//   joy X Y [BUTTONS]  joystick A: raw counts and the mask of pressed switches (bit 0: switch 1)
//   screen             a snapshot of the screen into the screen log
//   shot FILE.png      the window's picture (the screen and the meter) into FILE.png
// The script is parsed here, whole, before the run; host/script_player plays it on the machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emu/keyboard.h"
#include "emu/machine.h"

namespace host {

constexpr emu::TimeNs SCRIPT_KEY_INTERVAL_NS = 20'000'000;
constexpr int SCRIPT_MAX_COUNT = 10000;
// Ten million seconds (almost four months) of machine time: far beyond any run, and small enough
// that every time and every repeated press stays exact in TimeNs.
constexpr emu::TimeNs SCRIPT_MAX_SECONDS = 10'000'000;

struct ScriptAction {
    enum class Kind { Key, Joy, Screen, Shot };
    Kind kind = Kind::Key;
    emu::TimeNs at_ns = 0;  // a key's first press
    int line = 0;
    emu::Keystroke key{0};
    int count = 1;  // a key's presses, SCRIPT_KEY_INTERVAL_NS apart
    uint16_t joy_x = 0;
    uint16_t joy_y = 0;
    uint8_t joy_buttons = 0;
    std::string file;  // a shot's
};

struct Script {
    // In order of their first time; lines in file order at the same time. A key pressed COUNT
    // times is one action, so memory does not grow with the counts.
    std::vector<ScriptAction> actions;
    uint64_t input_count = 0;  // key presses and joystick moves, counts included
    // The first line that takes a screen snapshot (0: none), so a missing screen log is caught early.
    int first_screen_line = 0;
    int first_shot_line = 0;  // the first line that takes a picture (0: none)
};

// Parses the whole text; on a bad line returns false with "line N: why" in `error`.
bool parse_script(std::string_view text, Script& out, std::string& error);

// Whether the script moves the joystick (it then drives joystick A, whatever --joystick says).
bool script_moves_joystick(const Script& script);

// Machine time as seconds for messages: "2.5", "0.02".
std::string format_seconds(emu::TimeNs t);

}  // namespace host
