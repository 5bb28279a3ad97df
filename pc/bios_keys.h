// The keys as the BIOS hands them to a program (INT 16h): the scan code in the high byte and the
// character in the low byte, with the US layout's scan codes; an extended key (an arrow, a function
// key) has character 0. The machine's keyboard, the host's keys and the program read the same words
// from here.
#pragma once

#include <cstdint>

namespace pc {

namespace bios_key {
constexpr uint16_t ESC = 0x011B;
constexpr uint16_t BACKSPACE = 0x0E08;
constexpr uint16_t TAB = 0x0F09;
constexpr uint16_t ENTER = 0x1C0D;
constexpr uint16_t SPACE = 0x3920;
constexpr uint16_t CTRL_C = 0x2E03;
constexpr uint16_t HOME = 0x4700;
constexpr uint16_t UP = 0x4800;
constexpr uint16_t PGUP = 0x4900;
constexpr uint16_t LEFT = 0x4B00;
constexpr uint16_t RIGHT = 0x4D00;
constexpr uint16_t END = 0x4F00;
constexpr uint16_t DOWN = 0x5000;
constexpr uint16_t PGDN = 0x5100;
constexpr uint16_t INS = 0x5200;
constexpr uint16_t DEL = 0x5300;
constexpr uint16_t F1 = 0x3B00;  // F1-F10 are 3Bh-44h
constexpr uint16_t F11 = 0x8500;
constexpr uint16_t F12 = 0x8600;
}  // namespace bios_key

// The program's code for a key: its character for an ordinary key (1-255), 100h times its scan code
// for an extended key (ESC 1Bh, Up 4800h).
constexpr uint16_t key_code(uint16_t bios_word) {
    return (bios_word & 0xFF) != 0 ? uint16_t(bios_word & 0xFF) : uint16_t(bios_word & 0xFF00);
}

}  // namespace pc
