/*
 * Tests timed input scripts in two stages: text parsed into a Script, and a script played on an
 * emulated machine. Parsed scripts are checked through ScriptTimeline, which turns a repeated key
 * or typed text into single presses and merges them with the other lines by time. The player test
 * moves the machine's scheduler forward in steps and looks at the devices in between, so its
 * checks hold only at the point where they stand.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emu/bios/bios.h"
#include "emu/keyboard.h"
#include "emu/machine.h"
#include "host/script_player.h"
#include "support/temp_files.h"

namespace {

using Kind = host::ScriptAction::Kind;
constexpr emu::TimeNs MS = 1'000'000;

// A failed parse is reported but does not end the test; the caller goes on with whatever s then
// holds.
host::Script parse_ok(const std::string& text) {
    host::Script s;
    std::string error;
    EXPECT_TRUE(host::parse_script(text, s, error)) << error;
    return s;
}

// Every event of the script in the order the player performs them.
std::vector<host::ScriptAction> events_of(const host::Script& s) {
    std::vector<host::ScriptAction> out;
    for (host::ScriptTimeline t(s); !t.done();) out.push_back(t.take());
    return out;
}

TEST(ScriptParse, GoodLines) {
    const host::Script script = parse_ok(
        "# a comment line\n"
        "\n"
        "   # indented comment\n"
        "1.5 key Esc\n"
        "+0.25 key enter   # trailing comment\n"
        "2 key Down 3\n"
        "+0.01 key Up\r\n"  // 2.01: between the repeated Downs
        "3 type Ab c # typed up to the comment\n"
        "4 joy 100 200 5\n"
        "4 joy 65535 0\n"
        "5 screen # snap\n"
        "6 key #\n"
        "6 key # 2\n"
        "7 key Ctrl-Break\n"
        "7.000000001 key F12\n"
        "8 shot pictures/end.png # the window\n");
    const std::vector<host::ScriptAction> events = events_of(script);
    struct Expected {
        Kind kind;
        emu::TimeNs at_ns;
        uint16_t key;
        int line;
    };
    const std::vector<Expected> expected = {
        {Kind::Key, 1500 * MS, 0x011B, 4},  {Kind::Key, 1750 * MS, 0x1C0D, 5},
        {Kind::Key, 2000 * MS, 0x5000, 6},  {Kind::Key, 2010 * MS, 0x4800, 7},
        {Kind::Key, 2020 * MS, 0x5000, 6},  {Kind::Key, 2040 * MS, 0x5000, 6},
        {Kind::Key, 3000 * MS, 0x1E41, 8},  {Kind::Key, 3020 * MS, 0x3062, 8},
        {Kind::Key, 3040 * MS, 0x3920, 8},  {Kind::Key, 3060 * MS, 0x2E63, 8},
        {Kind::Joy, 4000 * MS, 0, 9},       {Kind::Joy, 4000 * MS, 0, 10},
        {Kind::Screen, 5000 * MS, 0, 11},   {Kind::Key, 6000 * MS, 0x0423, 12},
        {Kind::Key, 6000 * MS, 0x0423, 13}, {Kind::Key, 6020 * MS, 0x0423, 13},
        {Kind::Key, 7000 * MS, 0, 14},      {Kind::Key, 7000 * MS + 1, 0x8600, 15},
        {Kind::Shot, 8000 * MS, 0, 16},
    };
    // Later checks index up to events[18], so a wrong count must end the test here.
    ASSERT_EQ(events.size(), expected.size());
    EXPECT_EQ(script.input_count, expected.size() - 2);  // neither the screen nor the shot
    for (size_t i = 0; i < expected.size(); ++i) {
        const host::ScriptAction& a = events[i];
        EXPECT_EQ(a.kind, expected[i].kind) << i;
        EXPECT_EQ(a.at_ns, expected[i].at_ns) << i;
        EXPECT_EQ(a.line, expected[i].line) << i;
        if (a.kind == Kind::Key) {
            EXPECT_EQ(a.key.bios_key, expected[i].key) << i;
        }
    }
    EXPECT_TRUE(events[16].key.ctrl_break);
    EXPECT_EQ(events[10].joy_x, 100);
    EXPECT_EQ(events[10].joy_y, 200);
    EXPECT_EQ(events[10].joy_buttons, 5);
    EXPECT_EQ(events[11].joy_x, 65535);
    EXPECT_EQ(events[11].joy_buttons, 0);
    EXPECT_EQ(script.first_screen_line, 11);
    EXPECT_EQ(events[18].file, "pictures/end.png");
    EXPECT_EQ(script.first_shot_line, 16);
}

TEST(ScriptParse, BadLinesSayWhichAndWhy) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The expected text is only the start of the message, so a case may leave out the explanation
    // that follows. The time cases sit on the edges: ten decimals are finer than a nanosecond,
    // 10000000.000000001 is one nanosecond over the bound, and the 22-digit number does not fit in
    // 64 bits.
    const Case cases[] = {
        {"x key Esc", "line 1: bad time \"x\""},
        {"1.5.2 key a", "line 1: bad time \"1.5.2\""},
        {"1. key a", "line 1: bad time \"1.\""},
        {"-1 key a", "line 1: bad time \"-1\""},
        {"+ key a", "line 1: bad time \"+\""},
        {"1.0000000001 key a", "line 1: bad time \"1.0000000001\""},
        {"1", "line 1: no action after the time"},
        {"1 # just a comment", "line 1: no action after the time"},
        {"1 press a", "line 1: unknown action \"press\""},
        {"1 key", "line 1: key needs a key name"},
        {"1 key Escape", "line 1: unknown key \"Escape\""},
        {"1 key a 0", "line 1: bad count \"0\""},
        {"1 key a x", "line 1: bad count \"x\""},
        {"1 key a 10001", "line 1: bad count \"10001\""},
        {"1 key a 2 3", "line 1: unexpected \"3\""},
        {"1 type", "line 1: type needs TEXT"},
        {"1 type    # nothing", "line 1: type needs TEXT"},
        {"1 type caf\xc3\xa9", "line 1: type: only printable ASCII"},
        {"1 joy 1", "line 1: joy needs X and Y"},
        {"1 joy 70000 1", "line 1: bad joystick X \"70000\""},
        {"1 joy 1 y", "line 1: bad joystick Y \"y\""},
        {"1 joy 1 2 16", "line 1: bad joystick BUTTONS \"16\""},
        {"1 joy 1 2 3 4", "line 1: unexpected \"4\""},
        {"1 screen now", "line 1: unexpected \"now\""},
        {"1 shot", "line 1: shot needs a FILE.png"},
        {"1 shot a.jpg", "line 1: shot \"a.jpg\" is not a .png file"},
        {"1 shot .png", "line 1: shot \".png\" is not a .png file"},
        {"1 shot a.png b.png", "line 1: unexpected \"b.png\" after shot \"a.png\""},
        {"1 key a\n# fine\n2 kye b", "line 3: unknown action \"kye\""},
        {"2 key a\n1 key b", "line 2: time 1 is before the previous line's 2"},
        {"10000000.000000001 key a",
         "line 1: bad time \"10000000.000000001\" (seconds of machine time up to 10000000"},
        {"99999999 key a", "line 1: bad time \"99999999\""},
        {"9999999999999999999999 key a", "line 1: bad time \"9999999999999999999999\""},
        {"9999999 key a\n+1.5 key b", "line 2: time +1.5 after 9999999 is beyond 10000000 seconds"},
    };
    for (const Case& c : cases) {
        host::Script s;
        std::string error;
        EXPECT_FALSE(host::parse_script(c.text, s, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

// Times add up under a bound, so they can neither overflow nor wrap below the previous line's; a
// repeated key is one action however many presses it makes.
TEST(ScriptParse, TimesAndCountsStayBounded) {
    std::string ten_late;
    for (int i = 0; i < 10; ++i) ten_late += "+999999999.999999999 key a\n";
    host::Script s;
    std::string error;
    EXPECT_FALSE(host::parse_script(ten_late, s, error));
    EXPECT_EQ(error.rfind("line 1: bad time", 0), 0u) << error;
    std::string climbing;
    for (int i = 0; i < 10; ++i) climbing += "+1000000 key a\n";
    EXPECT_TRUE(host::parse_script(climbing, s, error)) << error;
    EXPECT_FALSE(host::parse_script(climbing + "+0.000000001 key a\n", s, error));
    EXPECT_EQ(error.rfind("line 11: time +0.000000001 after 10000000 is beyond", 0), 0u) << error;

    std::string many;
    // 10000 lines of 10000 presses make 100 million inputs, yet only 10000 actions are stored,
    // because the timeline makes the presses as they are taken.
    for (int i = 0; i < 10000; ++i) many += "0 key a 10000\n";
    const host::Script big = parse_ok(many);
    EXPECT_EQ(big.actions.size(), 10000u);
    EXPECT_EQ(big.input_count, 100'000'000u);
    // The last press of the first line comes after the first presses of all the others.
    host::ScriptTimeline t(big);
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(t.next_time(), 0);
        EXPECT_EQ(t.take().line, i + 1);
    }
    // With the presses at time 0 used up, the second press of a line is next, one interval later.
    EXPECT_EQ(t.next_time(), host::SCRIPT_KEY_INTERVAL_NS);
}

// Trailing zeros are dropped, and the point too when no fraction is left, while a single
// nanosecond still shows.
TEST(ScriptParse, SecondsForMessages) {
    EXPECT_EQ(host::format_seconds(0), "0");
    EXPECT_EQ(host::format_seconds(2'500'000'000), "2.5");
    EXPECT_EQ(host::format_seconds(20'000'000), "0.02");
    EXPECT_EQ(host::format_seconds(1'000'000'001), "1.000000001");
}

// The player on a fresh machine: the keyboard, the game port and the screen see the script at the
// machine times it names.
TEST(ScriptPlayer, DrivesTheMachineAtTheScriptsTimes) {
    emu::Machine m;
    const std::string log_path = test::temp_path("screen.txt");
    std::FILE* log = std::fopen(log_path.c_str(), "w");
    ASSERT_NE(log, nullptr);
    host::ScriptPlayer player(m, parse_ok("0.5 joy 10 20 3\n1 key a\n1 key b\n2 screen\n"), log);
    // A text cell is two bytes, character then attribute, so column c of row r is at 2 * (80 * r +
    // c); row 24 starts at offset 3840.
    m.memory.write8(emu::TEXT_SCREEN, 'H');
    m.memory.write8(emu::TEXT_SCREEN + 2, 0xC4);  // ─
    m.memory.write8(emu::TEXT_SCREEN + 4, 0x00);  // shows as a blank
    m.memory.write8(emu::TEXT_SCREEN + 6, 'i');
    m.memory.write8(emu::TEXT_SCREEN + 2 * 80 * 24, 0x1B);  // ← on the last row

    // One nanosecond early nothing may have happened; advancing to exactly 500 ms must then run
    // the action due at that time.
    m.scheduler.advance_to(500 * MS - 1);
    EXPECT_FALSE(m.bios().joystick.attached);
    EXPECT_TRUE(player.input_to_come());
    m.scheduler.advance_to(500 * MS);
    EXPECT_TRUE(m.bios().joystick.attached);
    EXPECT_EQ(m.bios().joystick.axes[0], 10);
    EXPECT_EQ(m.bios().joystick.axes[1], 20);
    EXPECT_EQ(m.bios().joystick.switches_pressed, 3);
    EXPECT_FALSE(m.keyboard().output_full());

    // Both keys are due now, but nothing reads the keyboard, so a stays in the output and b has to
    // queue.
    m.scheduler.advance_to(1000 * MS);
    EXPECT_TRUE(m.keyboard().output_full());
    EXPECT_EQ(m.keyboard().current().bios_key, 0x1E61);
    EXPECT_EQ(m.keyboard().queued(), 1u);  // b waits behind a
    // The screen action at 2 s is still ahead, but it is not input and does not count here.
    EXPECT_FALSE(player.input_to_come());

    m.scheduler.advance_to(3000 * MS);
    // The log must stay open until the screen action has run, and closing it flushes the buffered
    // text before the file is read back.
    std::fclose(log);
    std::ifstream in(log_path);
    std::stringstream text;
    text << in.rdbuf();
    // The header gives the time in milliseconds. Row 0 keeps the blank between its characters but
    // loses those after the i; rows 1 to 23 are empty lines, and the arrow's row makes 25.
    std::string expected = "=== screen 2000\nH\xE2\x94\x80 i\n";
    for (int row = 1; row < 24; ++row) expected += "\n";
    expected += "\xE2\x86\x90\n";
    EXPECT_EQ(text.str(), expected);
}

}  // namespace
