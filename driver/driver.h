// The resident driver TXSOUND.SYS, reached through the DOS multiplex interrupt (2Fh, AH = BCh) and
// through the table of far entry points it hands out.
#pragma once

#include <cstdint>

#include "pc/pc.h"

constexpr uint16_t DRV_FN_CHECK = 0xBC00;    // BX = DRV_QUERY_WORD, CX = DX = 0 in
constexpr uint16_t DRV_FN_VERSION = 0xBC01;  // BX = low word, CX = high word of the version
constexpr uint16_t DRV_FN_SHADOW = 0xBC02;   // AX = DRV_SIGNATURE, DX:BX = the driver's RegisterShadow
constexpr uint16_t DRV_FN_TABLE = 0xBC03;    // CX = 0 in; DX:BX = the entry array, CX = entry count
constexpr uint16_t DRV_FN_DMA_IRQ = 0xBC04;  // BL = DMA channel, CL = IRQ of the card
constexpr uint16_t DRV_QUERY_WORD = 0x3F3F;
// BX XOR CX XOR DX of the check's answer when the driver is there: "TX" in memory order.
constexpr uint16_t DRV_SIGNATURE = 0x5854;
// The oldest version that is too old: ASCII digits "0102" (1.02), high word first.
constexpr int32_t DRV_MIN_VERSION = 0x30313032;

constexpr int DRV_TABLE_ENTRIES = 10;
constexpr int DRV_BASIC_ENTRIES = 4;  // entries 0-3 every driver has

struct DriverFunctionTable {
    pc::FarPtr entry[DRV_TABLE_ENTRIES];
};

extern DriverFunctionTable driver_table;
extern uint16_t driver_calls;  // calls of drv_open so far
extern uint16_t driver_found;  // 1 once a usable driver was found

// The installation check alone: non-zero when the driver answers with its signature.
uint16_t drv_check_installed();

// Finds the driver and fetches its table, on the first call only; later calls return the first
// answer. Returns 1 for a usable driver (present, version above 1.02), else 0. The entries of an
// older driver are fetched all the same.
uint16_t drv_open();

// What every entry is until the driver's table is fetched: returns 0 in AX.
void drv_default_entry(pc::Regs& regs);

// Entry 0: sets mixer input `input` (0-15) to `level` (0-100) on path `path` (0x40 play only,
// 0 play and record). Returns the driver's AX.
uint16_t drv_set_mixer_level(uint16_t level, uint16_t path, uint16_t input);
uint16_t drv_call_1(uint16_t a, uint16_t b);
uint16_t drv_call_2(uint16_t a);
uint16_t drv_call_3(uint16_t a);
uint16_t drv_call_4(uint16_t a, uint16_t b);
uint16_t drv_call_5(uint16_t a);
uint16_t drv_call_6();
uint16_t drv_call_7();
uint16_t drv_call_8(uint16_t a, uint16_t b);
uint16_t drv_call_9(uint16_t a, uint16_t b);

void drv_load_image();
