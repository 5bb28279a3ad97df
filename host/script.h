// The script: a timeline of keys, joystick moves and screen snapshots that drives a run without a
// person. One event a line, "AT ACTION ARGS"; "#" at the start of a word begins a comment (except
// where a key name is expected, so "key #" presses "#"). AT is seconds of machine time, absolute
// ("1.5") or after the previous line's time ("+0.25"); times never go back. Actions:
//   key NAME [COUNT]   COUNT presses (default 1), 20 ms apart
//   type TEXT          the printable characters of TEXT, 20 ms apart; TEXT runs from after the blanks
//                      that follow "type" up to the end of the line or a word starting with "#",
//                      trailing blanks dropped
//   joy X Y [BUTTONS]  joystick A: raw counts and the mask of pressed switches (bit 0: switch 1)
//   screen             a snapshot of the screen into the screen log
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "emu/keyboard.h"
#include "emu/machine.h"

namespace host {

constexpr emu::TimeNs SCRIPT_KEY_INTERVAL_NS = 20'000'000;
constexpr int SCRIPT_MAX_COUNT = 10000;

struct ScriptAction {
    enum class Kind { Key, Joy, Screen };
    Kind kind = Kind::Key;
    emu::TimeNs at_ns = 0;
    int line = 0;
    emu::Keystroke key{0};
    uint16_t joy_x = 0;
    uint16_t joy_y = 0;
    uint8_t joy_buttons = 0;
};

struct Script {
    std::vector<ScriptAction> actions;  // in order of time; lines in file order at the same time
    // The first line that takes a screen snapshot (0: none), so a missing screen log is caught early.
    int first_screen_line = 0;
};

// Parses the whole text; on a bad line returns false with "line N: why" in `error`.
bool parse_script(std::string_view text, Script& out, std::string& error);

// Whether the script moves the joystick (it then drives joystick A, whatever --joystick says).
bool script_moves_joystick(const Script& script);

// Machine time as seconds for messages: "2.5", "0.02".
std::string format_seconds(emu::TimeNs t);

// Plays a script on a machine: one Timer walks the actions as machine time reaches them.
class ScriptPlayer {
  public:
    // `screen_log` may be null when the script takes no snapshots.
    ScriptPlayer(emu::Machine& m, Script script, std::FILE* screen_log);
    // Whether keys or joystick moves are still to come (what the virtual clock asks).
    bool input_to_come() const { return input_left_ > 0; }

  private:
    void fire();
    void perform(const ScriptAction& a);
    emu::Machine& m_;
    Script script_;
    std::FILE* screen_log_;
    size_t next_ = 0;
    size_t input_left_ = 0;
    emu::Timer timer_;
};

}  // namespace host
