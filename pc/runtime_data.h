// The C runtime's scratch space at the bottom of the program's data block (below
// pc::RUNTIME_DATA_BYTES). Both builds of the program use the same offsets, so the DOS calls the
// runtime makes, and the addresses in them, are the same in both.
#pragma once

#include <cstdint>

namespace pc::runtime_data {
// Standard output goes to DOS (40h on handle 1) from here, at most this many bytes a call.
constexpr uint16_t STDOUT_BUFFER = 0x0000;
constexpr uint16_t STDOUT_BUFFER_BYTES = 0x0200;
// A file name for 3Dh, zero-terminated.
constexpr uint16_t PATH_BUFFER = 0x0200;
constexpr uint16_t PATH_BUFFER_BYTES = 0x0080;
}  // namespace pc::runtime_data
