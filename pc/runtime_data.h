// The C runtime's scratch space and state at the bottom of the program's data block (below
// pc::RUNTIME_DATA_BYTES). Both builds of the program use the same offsets, so the DOS calls the
// runtime makes, and the addresses in them, are the same in both. The state lives in the program's
// image as on a real PC: a freshly loaded image holds zeros there (SRND.COM's start clears the scratch
// space), so a fresh machine is a freshly started runtime.
#pragma once

#include <cstdint>

namespace pc::runtime_data {
// Standard output goes to DOS (40h on handle 1) from here, at most this many bytes a call.
constexpr uint16_t STDOUT_BUFFER = 0x0000;
constexpr uint16_t STDOUT_BUFFER_BYTES = 0x0200;
// A file name for 3Dh, zero-terminated.
constexpr uint16_t PATH_BUFFER = 0x0200;
constexpr uint16_t PATH_BUFFER_BYTES = 0x0080;
// What fopen hands out: FILE_SLOTS slots of FILE_SLOT_BYTES, each the DOS handle (a word) and a
// byte that is non-zero while the file is open.
constexpr uint16_t FILE_TABLE = 0x0280;
constexpr uint16_t FILE_SLOTS = 8;
constexpr uint16_t FILE_SLOT_BYTES = 4;
// The console break's disposition, one byte (BREAK_*).
constexpr uint16_t BREAK_DISPOSITION = FILE_TABLE + FILE_SLOTS * FILE_SLOT_BYTES;
constexpr uint8_t BREAK_DEFAULT = 0, BREAK_IGNORED = 1, BREAK_HANDLED = 2;
static_assert(BREAK_DISPOSITION < 0x0400, "within the runtime's scratch space");
}  // namespace pc::runtime_data
