// DOS's error codes, as INT 21h returns them in AX with the carry flag set.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace emu {

namespace dos_error {
constexpr uint16_t INVALID_FUNCTION = 1;
constexpr uint16_t FILE_NOT_FOUND = 2;
constexpr uint16_t PATH_NOT_FOUND = 3;
constexpr uint16_t TOO_MANY_FILES = 4;
constexpr uint16_t ACCESS_DENIED = 5;
constexpr uint16_t INVALID_HANDLE = 6;
constexpr uint16_t MCB_DESTROYED = 7;
constexpr uint16_t INSUFFICIENT_MEMORY = 8;
constexpr uint16_t INVALID_BLOCK = 9;
constexpr uint16_t INVALID_FORMAT = 11;
constexpr uint16_t INVALID_ACCESS = 12;
constexpr uint16_t INVALID_DRIVE = 15;
constexpr uint16_t CURRENT_DIRECTORY = 16;
constexpr uint16_t FILE_EXISTS = 80;
}  // namespace dos_error

// A function fails: the error in AX, carry set.
inline void dos_fail(pc::Regs& r, uint16_t error) {
    r.ax = error;
    r.flags |= pc::FLAG_CARRY;
}

}  // namespace emu
