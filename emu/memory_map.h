// The address map of conventional memory and above:
//
//   0000:0000  interrupt vectors            0040:0000  BIOS data area
//   0070:0000  DOS                          0C00:0000  the resident sound driver
//   0D00:0000  the program's PSP            0D10:0000  the program's code (its routines from 0D10:0010)
//   14B0:0000  the program's data block (the C runtime's scratch space, then the program's records)
//   1510:0000  the free arena DOS hands out (48h), up to the conventional memory size
// SRND.COM, the 16-bit build, has the same map when loaded at 0D00 (see pc16/README.md).
//   B800:0000  the colour text screen       F000:0000  the BIOS
#pragma once

#include <cstdint>

namespace emu {

namespace layout {
constexpr uint16_t BIOS_DATA_SEG = 0x0040;
constexpr uint16_t DOS_SEG = 0x0070;
constexpr uint16_t DRIVER_SEG = 0x0C00;
constexpr uint16_t PSP_SEG = 0x0D00;
constexpr uint16_t PROGRAM_CODE_SEG = 0x0D10;
constexpr uint16_t PROGRAM_DATA_SEG = 0x14B0;  // the top 1.5 KiB of the program's block
constexpr uint16_t ARENA_SEG = 0x1510;         // the first memory control block of the free arena
constexpr uint16_t TEXT_SCREEN_SEG = 0xB800;
constexpr uint16_t BIOS_SEG = 0xF000;
constexpr uint32_t PROGRAM_IMAGE_FIRST = uint32_t(PSP_SEG) << 4;
constexpr uint32_t PROGRAM_IMAGE_END = uint32_t(ARENA_SEG) << 4;
// Below the PSP and from the video memory up the machine's code is firmware (host routines): no
// machine code lives there, so a processor core reaching it enters a registered routine or faults.
constexpr uint32_t FIRMWARE_LOW_END = PROGRAM_IMAGE_FIRST;
constexpr uint32_t FIRMWARE_HIGH_FIRST = 0xA0000;
constexpr bool in_firmware(uint32_t linear) {
    return linear < FIRMWARE_LOW_END || linear >= FIRMWARE_HIGH_FIRST;
}
}  // namespace layout

}  // namespace emu
