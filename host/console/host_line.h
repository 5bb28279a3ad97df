// The host line: the screen console's last row, in a few words the way on for what the program is
// doing, then on the right the sound, the clock and that the window is too small to show the whole
// screen and the meter (when it is):
//   ESC ends · Ctrl-] quits                              audio: pulseaudio 48000 Hz · real clock
// When the line is too narrow the parts on the right give way from the last (the clock first); the
// last one left is cut with "…" while a dozen columns remain; the way on is cut only when nothing
// else is left.
#pragma once

#include <string>
#include <vector>

namespace host {

// What the program is at, as the host sees it from the machine.
enum class Activity {
    Other,        // starting, the information pages, the end
    Calibrating,  // reading the joystick before the sound plays
    Playing,      // the card's output runs
};

struct HostLineState {
    Activity activity = Activity::Other;
    bool keys_read = true;       // real time: what is typed reaches the program
    bool joystick_live = false;  // a controller or the mouse moves joystick A
    std::string audio;           // "audio: ..." or "no audio: why"; empty: not said
    bool real_clock = true;
    bool host_behind = false;       // real time: the host is too slow for the machine's pace
    bool too_small = false;         // the window does not show the whole emulated screen
    bool break_just_typed = false;  // Ctrl-C or Ctrl-Break was typed a moment ago
    bool operator==(const HostLineState&) const = default;
};

// The way on alone, for the state's activity.
std::string way_on(const HostLineState& s);

// The line's parts one by one, for a console that shows them as lines of their own: the way on a
// step at a time, the sound, the clock.
std::vector<std::string> host_line_parts(const HostLineState& s);

// The whole line in exactly `width` columns (code points; every character used is one column).
std::string host_line_text(const HostLineState& s, int width);

}  // namespace host
