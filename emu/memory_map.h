// The address map of conventional memory and above:
//
//   0000:0000  interrupt vectors            0040:0000  BIOS data area
//   0070:0000  DOS (0070:0400-07FF: the --exec start-up's device request, CONFIG.SYS line and stack;
//              0BF0:0000: the environment it gives the first program)
//   0C00:0000  the resident sound driver (TXSOUND.SYS under --exec, the host-code stand-in otherwise)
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
constexpr uint16_t ENVIRONMENT_SEG = 0x0BF0;  // 256 bytes of DOS's, below the driver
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
// DOS's communication area (0050:0000 up to DOS) is free memory, as on a PC: code a program copies
// there runs. (A device driver loaded as real code at DRIVER_SEG makes its memory machine code:
// Machine.)
constexpr uint32_t FIRMWARE_LOW_END = PROGRAM_IMAGE_FIRST;
constexpr uint32_t FREE_LOW_FIRST = 0x500;
constexpr uint32_t FREE_LOW_END = uint32_t(DOS_SEG) << 4;
constexpr uint32_t FIRMWARE_HIGH_FIRST = 0xA0000;
// Whether `linear` is in DOS's communication area.
constexpr bool in_free_low_memory(uint32_t linear) {
    return linear >= FREE_LOW_FIRST && linear < FREE_LOW_END;
}
}  // namespace layout

}  // namespace emu
