// Keys as the BIOS sees them: scan code in the high byte, character in the low byte, with US-layout
// scan codes. The script names keys (Esc, Up, F1, Ctrl-C, a printable character); the terminals give
// characters and function keys. Neither terminal has a Ctrl-Break key: Ctrl-\ stands for it, and
// Ctrl-] leaves the host at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "emu/keyboard.h"
#include "pc/bios_keys.h"

namespace host {

// The BIOS words of the named keys (pc/bios_keys.h, which the program reads too).
namespace bios_key = ::pc::bios_key;

constexpr emu::Keystroke CTRL_BREAK{0, true};

// F1..F12 (n = 1..12).
emu::Keystroke function_key(int n);
// A key by its script name; multi-letter names in any case ("esc", "ESC"), a single printable
// character as itself.
std::optional<emu::Keystroke> key_from_name(std::string_view name);
// A printable ASCII character (20h-7Eh) with the scan code of its key.
std::optional<emu::Keystroke> key_from_char(char c);
// A key's script name ("Esc", "Up", "F5", "a"); any other key as its BIOS code in hex ("2C1A").
std::string key_name(const emu::Keystroke& key);

// What a key typed at the host terminal means.
struct HostKey {
    enum class Kind { None, Press, Quit };
    Kind kind = Kind::None;
    emu::Keystroke key{0};
};
constexpr char32_t QUIT_CHAR = 0x1D;        // Ctrl-]
constexpr char32_t CTRL_BREAK_CHAR = 0x1C;  // Ctrl-backslash
// A character typed at the terminal: ASCII with its control codes (Ctrl-C, Enter, Backspace, Ctrl
// and a letter), or any other character that code page 437 has (sent with scan code 0, as the
// BIOS does for characters typed with Alt and the keypad).
HostKey host_key_from_char(char32_t c);

}  // namespace host
