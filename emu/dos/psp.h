// The program segment prefix DOS puts before every program it runs: the offsets in it that DOS and
// programs use.
#pragma once

#include <cstdint>

namespace emu::psp {
constexpr uint16_t INT_20 = 0x00;        // INT 20h: a RET at the top of a .COM's stack ends here
constexpr uint16_t MEMORY_TOP = 0x02;    // the first segment past the program's block
constexpr uint16_t SAVED_22 = 0x0A;      // the terminate, break and critical-error vectors at start
constexpr uint16_t PARENT = 0x16;        // the PSP of the program that ran this one
constexpr uint16_t HANDLES = 0x18;       // the job file table: 20 handles, FFh for a closed one
constexpr uint16_t ENVIRONMENT = 0x2C;   // the environment's segment
constexpr uint16_t SAVED_STACK = 0x2E;   // SS:SP at the program's last INT 21h
constexpr uint16_t HANDLE_COUNT = 0x32;  // how many handles the table has
constexpr uint16_t HANDLE_TABLE = 0x34;  // a far pointer to the table
constexpr uint16_t DOS_CALL = 0x50;      // INT 21h, RETF
constexpr uint16_t FCB_1 = 0x5C;
constexpr uint16_t FCB_2 = 0x6C;
constexpr uint16_t COMMAND_TAIL = 0x80;  // a length byte, the text, CR
constexpr int HANDLES_PER_PROGRAM = 20;
constexpr uint8_t CLOSED = 0xFF;
}  // namespace emu::psp
