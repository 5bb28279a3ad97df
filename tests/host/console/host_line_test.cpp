// The host line's words in each state, and how they fit a narrow window.
#include "host/console/host_line.h"

#include <gtest/gtest.h>

namespace {

using host::Activity;
using host::HostLineState;

// Columns of UTF-8 text (every character of the host line is one column).
int columns(const std::string& s) {
    // Bytes of the form 10xxxxxx continue a character and are skipped, so the two bytes of "·"
    // count as one column.
    int n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string trimmed(const std::string& s) {
    // For a string of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, which
    // yields an empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(HostLine, TheWayOnInEachState) {
    const struct {
        Activity activity;
        bool keys_read, joystick_live, break_typed;
        const char* way_on;
    } cases[] = {
        {Activity::Other, true, false, false, "a key goes on · Ctrl-] quits"},
        {Activity::Calibrating, true, false, false,
         "no joystick: ESC skips, or run with -K or --joystick=mouse"},
        {Activity::Calibrating, true, true, false, "move the stick, then a fire button · ESC skips"},
        {Activity::Playing, true, false, false, "ESC ends · Ctrl-] quits"},
        {Activity::Playing, true, true, false, "ESC ends · Ctrl-] quits"},
        {Activity::Playing, true, false, true,
         "Ctrl-C is ignored while the sound plays: ESC ends · Ctrl-] quits"},
        {Activity::Playing, false, false, false, "keys come from the script only · Ctrl-C stops"},
        {Activity::Calibrating, false, true, false, "keys come from the script only · Ctrl-C stops"},
    };
    for (const auto& c : cases) {
        HostLineState s;
        s.activity = c.activity;
        s.keys_read = c.keys_read;
        s.joystick_live = c.joystick_live;
        s.break_just_typed = c.break_typed;
        EXPECT_EQ(host::way_on(s), c.way_on);
        // On a wide line the way on comes first, as it is.
        EXPECT_EQ(host::host_line_text(s, 200).rfind(c.way_on, 0), 0u) << c.way_on;
    }
}

TEST(HostLine, SoundAndClockOnTheRightAndWhatGivesWayWhenNarrow) {
    HostLineState s;
    s.activity = Activity::Playing;
    s.audio = "audio: pulseaudio 48000 Hz";
    s.real_clock = true;
    const struct {
        int width;
        bool too_small, real_clock;
        const char* left;   // from the first column
        const char* right;  // up to the last column; "" when nothing is there
        bool host_behind = false;
    } cases[] = {
        {80, false, true, "ESC ends · Ctrl-] quits", "audio: pulseaudio 48000 Hz · real clock"},
        {80, false, false, "ESC ends · Ctrl-] quits", "audio: pulseaudio 48000 Hz · virtual clock"},
        {60, false, true, "ESC ends · Ctrl-] quits", "audio: pulseaudio 48000 Hz"},  // the clock gives way
        {40, false, true, "ESC ends · Ctrl-] quits", "audio: pulseau…"},             // the sound cut
        {36, false, true, "ESC ends · Ctrl-] quits", ""},                            // then left out
        {10, false, true, "ESC ends ·", ""},                                         // then the words are cut
        // A window that shows part of the screen (80x24, 80x25) still says what plays and how.
        {80, true, true, "ESC ends · Ctrl-] quits", "audio: pulseaudio 48000 Hz · real clock"},
        {120, true, true, "ESC ends · Ctrl-] quits",
         "audio: pulseaudio 48000 Hz · real clock · window too small (80x27)"},
        {50, true, true, "ESC ends · Ctrl-] quits", "audio: pulseaudio 48000…"},
        {90, false, true, "ESC ends · Ctrl-] quits",
         "audio: pulseaudio 48000 Hz · host too slow · real clock", true},
        {70, false, true, "ESC ends · Ctrl-] quits", "audio: pulseaudio 48000 Hz · host too slow", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        s.too_small = c.too_small;
        s.real_clock = c.real_clock;
        s.host_behind = c.host_behind;
        const std::string line = host::host_line_text(s, c.width);
        EXPECT_EQ(columns(line), c.width) << "the line fills its row exactly";
        EXPECT_EQ(line.rfind(c.left, 0), 0u) << line;
        const std::string right = c.right;
        const std::string rest = trimmed(line).substr(std::string(c.left).size());
        EXPECT_EQ(
            rest.find_first_not_of(' ') == std::string::npos ? "" : rest.substr(rest.find_first_not_of(' ')),
            right);
        if (!right.empty()) {
            EXPECT_GE(rest.size() - right.size(), 2u) << "two blanks at least between";
        }
    }
    s.audio = "no audio: ALSA: Couldn't open audio device: No such file or directory";
    s.too_small = false;
    const std::string cut = host::host_line_text(s, 80);
    EXPECT_EQ(columns(cut), 80);
    EXPECT_EQ(cut.rfind("ESC ends · Ctrl-] quits  no audio: ALSA: Couldn't open audio", 0), 0u) << cut;
    EXPECT_EQ(cut.substr(cut.size() - 3), "…") << "too long to fit: cut, and said so";
    EXPECT_EQ(trimmed(host::host_line_text(s, 36)), "ESC ends · Ctrl-] quits") << "too little left to read";
    EXPECT_EQ(host::host_line_text(s, 0), "");
}

}  // namespace

namespace {

// The window shows the line's parts one a line: the way on a step at a time, then the rest.
TEST(HostLine, ThePartsOneALineForTheWindow) {
    host::HostLineState playing;
    playing.activity = host::Activity::Playing;
    playing.audio = "audio: pulseaudio 48000 Hz";
    host::HostLineState slow = playing;
    slow.host_behind = true;
    slow.real_clock = true;
    host::HostLineState scripted;
    scripted.keys_read = false;
    scripted.real_clock = false;
    struct Case {
        host::HostLineState state;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {playing, {"ESC ends", "Ctrl-] quits", "audio: pulseaudio 48000 Hz", "real clock"}},
        {slow, {"ESC ends", "Ctrl-] quits", "audio: pulseaudio 48000 Hz", "host too slow", "real clock"}},
        {scripted, {"keys come from the script only", "Ctrl-C stops", "virtual clock"}},
    };
    for (const Case& c : cases) EXPECT_EQ(host::host_line_parts(c.state), c.parts);
}

}  // namespace
