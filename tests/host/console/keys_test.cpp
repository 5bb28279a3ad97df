/*
 * Checks the two ways a host key becomes a BIOS key code: from a name in a script and from a
 * character typed at a terminal. A code holds the scan code in its high byte and the character in
 * its low byte, so "a" is 1E61h, scan code 1Eh with character 61h. Names also go through key_name
 * and back, which must arrive at the same code. Ctrl-Break is told by its own flag, so both tests
 * check it apart from their tables.
 */
#include "host/console/keys.h"

#include <gtest/gtest.h>

namespace {

TEST(Keys, ScriptNames) {
    struct Case {
        const char* name;
        uint16_t bios_key;
    };
    // Key names are taken in any case ("Esc" and "esc" agree), but a single character keeps its
    // own: "a" is 1E61h and "A" is 1E41h.
    const Case cases[] = {
        {"Esc", 0x011B},       {"esc", 0x011B}, {"ENTER", 0x1C0D}, {"Space", 0x3920}, {"Tab", 0x0F09},
        {"Backspace", 0x0E08}, {"Up", 0x4800},  {"Down", 0x5000},  {"Left", 0x4B00},  {"Right", 0x4D00},
        {"Home", 0x4700},      {"End", 0x4F00}, {"PgUp", 0x4900},  {"PgDn", 0x5100},  {"Ins", 0x5200},
        {"Del", 0x5300},       {"F1", 0x3B00},  {"F10", 0x4400},   {"F11", 0x8500},   {"f12", 0x8600},
        {"Ctrl-C", 0x2E03},    {"a", 0x1E61},   {"A", 0x1E41},     {"q", 0x1071},     {"m", 0x326D},
        {"0", 0x0B30},         {"1", 0x0231},   {"7", 0x0837},     {"#", 0x0423},     {"?", 0x353F},
        {"~", 0x297E},         {"\\", 0x2B5C},  {"'", 0x2827},
    };
    for (const Case& c : cases) {
        const auto key = host::key_from_name(c.name);
        // Stops the test here on a refused name, since the lines below dereference the optional.
        ASSERT_TRUE(key.has_value()) << c.name;
        EXPECT_EQ(key->bios_key, c.bios_key) << c.name;
        EXPECT_FALSE(key->ctrl_break) << c.name;
        // The name given back is one the script takes for the same key.
        const auto again = host::key_from_name(host::key_name(*key));
        ASSERT_TRUE(again.has_value()) << c.name << " named " << host::key_name(*key);
        EXPECT_EQ(again->bios_key, c.bios_key) << c.name;
    }
    const auto brk = host::key_from_name("Ctrl-Break");
    ASSERT_TRUE(brk.has_value());
    EXPECT_TRUE(brk->ctrl_break);
    EXPECT_EQ(host::key_name(*brk), "Ctrl-Break");
    EXPECT_EQ(host::key_name(*host::key_from_name("esc")), "Esc");
    EXPECT_EQ(host::key_name(*host::key_from_name("f12")), "F12");
    // A key without a name is given as its code in four hex digits.
    EXPECT_EQ(host::key_name({0x1E01}), "1E01") << "Ctrl-A has no script name";
    // Function keys run from F1 to F12 without a leading zero, and an empty name gives no key.
    for (const char* bad : {"", "F0", "F13", "F01", "Escape", "ab", "Ctrl-X", "\x01"})
        EXPECT_FALSE(host::key_from_name(bad).has_value()) << bad;
}

TEST(Keys, TerminalCharacters) {
    using Kind = host::HostKey::Kind;
    struct Case {
        char32_t c;
        Kind kind;
        uint16_t bios_key;
    };
    const Case cases[] = {
        {0x1B, Kind::Press, 0x011B},
        {'\r', Kind::Press, 0x1C0D},
        {'\n', Kind::Press, 0x1C0D},
        {0x7F, Kind::Press, 0x0E08},
        {0x08, Kind::Press, 0x0E08},
        {'\t', Kind::Press, 0x0F09},
        {0x03, Kind::Press, 0x2E03},
        {0x01, Kind::Press, 0x1E01},
        {'x', Kind::Press, 0x2D78},
        {U'\u00E9', Kind::Press, 0x0082},  // é: code page 437's 82h, no scan code
        {0x1D, Kind::Quit, 0},
        {U'\u20AC', Kind::None, 0},
        {0x00, Kind::None, 0},
    };
    for (const Case& c : cases) {
        const host::HostKey k = host::host_key_from_char(c.c);
        EXPECT_EQ(k.kind, c.kind) << unsigned(c.c);
        // The code is compared for key presses only; for Quit and None just the kind counts.
        if (c.kind == Kind::Press) {
            EXPECT_EQ(k.key.bios_key, c.bios_key) << unsigned(c.c);
        }
    }
    const host::HostKey brk = host::host_key_from_char(0x1C);  // Ctrl-backslash
    EXPECT_EQ(brk.kind, Kind::Press);
    EXPECT_TRUE(brk.key.ctrl_break);
}

}  // namespace
