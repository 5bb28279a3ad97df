/*
 * Turns script names and typed characters into BIOS keystrokes, and keystrokes back into names.
 * Both ways in build a printable character's key with key_from_char(), so a script and a terminal
 * give the same word for it. One table of named keys serves reading and naming alike.
 */
#include "host/console/keys.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "host/console/cp437.h"

namespace host {

namespace {

// The US layout's keys of the printable characters other than letters: each key's character
// without and with Shift, and its scan code.
constexpr struct {
    char plain, shifted;
    uint8_t scan;
} SYMBOL_KEYS[] = {
    {' ', ' ', 0x39}, {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04},  {'4', '$', 0x05},
    {'5', '%', 0x06}, {'6', '^', 0x07},  {'7', '&', 0x08}, {'8', '*', 0x09},  {'9', '(', 0x0A},
    {'0', ')', 0x0B}, {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'[', '{', 0x1A},  {']', '}', 0x1B},
    {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29}, {'\\', '|', 0x2B}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
};

// Scan codes of the US layout for the printable characters 20h-7Eh, shifted or not.
constexpr uint8_t scan_of_printable(char c) {
    for (const auto& k : SYMBOL_KEYS)
        if (k.plain == c || k.shifted == c) return k.scan;
    // The index plus 10h is the scan code, the dots filling the codes between the letter rows: 'c'
    // is at index 30, so 2Eh. A real '.' has been found among the symbols above.
    constexpr const char* LETTERS_BY_SCAN = "qwertyuiop....asdfghjkl.....zxcvbnm";  // from 10h
    const char lower = char(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; LETTERS_BY_SCAN[i]; ++i)
        if (LETTERS_BY_SCAN[i] == lower && lower != '.') return uint8_t(0x10 + i);
    return 0;
}

struct NamedKey {
    const char* name;
    emu::Keystroke key;
};

constexpr NamedKey NAMED_KEYS[] = {
    {"Esc", {bios_key::ESC}},
    {"Enter", {bios_key::ENTER}},
    {"Space", {bios_key::SPACE}},
    {"Tab", {bios_key::TAB}},
    {"Backspace", {bios_key::BACKSPACE}},
    {"Up", {bios_key::UP}},
    {"Down", {bios_key::DOWN}},
    {"Left", {bios_key::LEFT}},
    {"Right", {bios_key::RIGHT}},
    {"Home", {bios_key::HOME}},
    {"End", {bios_key::END}},
    {"PgUp", {bios_key::PGUP}},
    {"PgDn", {bios_key::PGDN}},
    {"Ins", {bios_key::INS}},
    {"Del", {bios_key::DEL}},
    {"Ctrl-C", {bios_key::CTRL_C}},
    {"Ctrl-Break", CTRL_BREAK},
};

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

emu::Keystroke function_key(int n) {
    if (n == 11) return {bios_key::F11};
    if (n == 12) return {bios_key::F12};
    // F1 to F10 follow one another in the high byte, so F5 is F1 plus 0400h; F11 and F12 do not
    // continue that run.
    return {uint16_t(bios_key::F1 + ((n - 1) << 8))};
}

std::optional<emu::Keystroke> key_from_char(char c) {
    // Bytes from 80h up are refused whether char is signed (they are below 20h) or unsigned (above
    // 7Eh).
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    return emu::Keystroke{uint16_t(scan_of_printable(c) << 8 | uint8_t(c))};
}

std::optional<emu::Keystroke> key_from_name(std::string_view name) {
    if (name.size() == 1) return key_from_char(name[0]);
    for (const NamedKey& k : NAMED_KEYS)
        if (same_ignoring_case(name, k.name)) return k.key;
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        const std::string digits(name.substr(1));
        // One or two digits without a leading zero, so stoi() can neither throw nor overflow, and
        // "F05" names no key. A lone "F" was taken above as a letter.
        if (digits.size() <= 2 && std::isdigit(static_cast<unsigned char>(digits[0])) && digits[0] != '0' &&
            (digits.size() == 1 || std::isdigit(static_cast<unsigned char>(digits[1])))) {
            const int n = std::stoi(digits);
            if (n >= 1 && n <= 12) return function_key(n);
        }
    }
    return std::nullopt;
}

std::string key_name(const emu::Keystroke& key) {
    for (const NamedKey& k : NAMED_KEYS)
        if (k.key.bios_key == key.bios_key && k.key.ctrl_break == key.ctrl_break) return k.name;
    const uint8_t c = uint8_t(key.bios_key & 0xFF);
    // Space is left out, the table having named it. The scan code is not looked at, so it is lost
    // from the name.
    if (!key.ctrl_break && c >= 0x21 && c <= 0x7E) return std::string(1, char(c));
    for (int n = 1; n <= 12; ++n)
        if (function_key(n).bios_key == key.bios_key) return "F" + std::to_string(n);
    // Ctrl-Z ends here as "2C1A", a name that key_from_name() does not read back.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", key.bios_key);
    return hex;
}

HostKey host_key_from_char(char32_t c) {
    using Kind = HostKey::Kind;
    switch (c) {
        case QUIT_CHAR:
            return {Kind::Quit, {}};
        case CTRL_BREAK_CHAR:
            return {Kind::Press, CTRL_BREAK};
        case 0x1B:
            return {Kind::Press, {bios_key::ESC}};
        case '\r':
        case '\n':
            return {Kind::Press, {bios_key::ENTER}};
        case '\t':
            return {Kind::Press, {bios_key::TAB}};
        case 0x08:
        case 0x7F:
            return {Kind::Press, {bios_key::BACKSPACE}};
        default:
            break;
    }
    // Ctrl-H, I, J and M never get here: their codes 8, 9, 10 and 13 were taken above as
    // Backspace, Tab and Enter. Ctrl-Z, 26, gives 2C1Ah.
    if (c >= 1 && c <= 26)  // Ctrl and a letter: the letter's key, the control code (Ctrl-C is 2E03h)
        return {Kind::Press, {uint16_t(scan_of_printable(char('a' + c - 1)) << 8 | c)}};
    if (c >= 0x20 && c <= 0x7E) return {Kind::Press, *key_from_char(char(c))};
    if (c >= 0x80) {
        // Glyphs of the codes below 80h are refused, or a pasted left arrow (1Bh) would reach the
        // program with the character code of ESC.
        if (const auto code = unicode_to_cp437(c); code && *code >= 0x80) return {Kind::Press, {*code}};
    }
    // Kind::None, for 0, 1Eh, 1Fh and characters the code page lacks: no key is pressed.
    return {};
}

}  // namespace host
