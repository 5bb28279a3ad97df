// The BIOS data area at 0040:0000, as the AT BIOS lays it out (linear addresses).
#pragma once

#include <cstdint>

namespace emu {

namespace bda {
constexpr uint32_t BASE = 0x400;
constexpr uint32_t EQUIPMENT = 0x410;
constexpr uint32_t MEMORY_KIB = 0x413;
constexpr uint32_t KBD_FLAGS = 0x417;
constexpr uint32_t KBD_HEAD = 0x41A;
constexpr uint32_t KBD_TAIL = 0x41C;
constexpr uint32_t KBD_BUFFER = 0x41E;  // 16 words; offsets relative to 0040:0000
constexpr uint32_t VIDEO_MODE = 0x449;
constexpr uint32_t VIDEO_COLUMNS = 0x44A;
constexpr uint32_t PAGE_START = 0x44E;  // the page shown's offset in video memory
constexpr uint32_t CURSOR_POS = 0x450;  // page 0: column, then row; then pages 1-7
constexpr uint32_t CURSOR_SHAPE = 0x460;
constexpr uint32_t ACTIVE_PAGE = 0x462;
constexpr uint32_t INTR_FLAG = 0x46B;
constexpr uint32_t TICK_COUNT = 0x46C;
constexpr uint32_t MIDNIGHT = 0x470;
constexpr uint32_t BREAK_FLAG = 0x471;
constexpr uint32_t KBD_START = 0x480;
constexpr uint32_t KBD_END = 0x482;
constexpr uint32_t VIDEO_ROWS_M1 = 0x484;
}  // namespace bda

constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// Equipment word bit: a game adapter is installed (the POST found one).
constexpr uint16_t EQUIPMENT_GAME_ADAPTER = 0x1000;

}  // namespace emu
