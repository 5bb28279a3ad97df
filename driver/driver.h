// The resident driver TXSOUND.SYS, reached through the DOS multiplex interrupt (2Fh, AH = BCh) and
// through the table of far entry points it hands out.
#pragma once

#include <cstdint>

#include "pc/pc.h"

// --- the multiplex functions (AX) -------------------------------------------------------------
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

// --- the entry table --------------------------------------------------------------------------
constexpr int DRV_TABLE_ENTRIES = 10;
constexpr int DRV_BASIC_ENTRIES = 4;  // entries 0-3 every driver has

// Each entry's place in the table, with the caller that reaches it. The program uses only the
// mixer-level entry; the callers of the others pass their arguments in the driver's registers and
// are named for what TXSOUND does there (its side of the contract: emu/txsound.h). An input is a
// mixer input 0-15; the driver refuses a higher one with FFFFh and does nothing.
constexpr int DRV_ENTRY_SET_MIXER_LEVEL = 0;  // drv_set_mixer_level
constexpr int DRV_ENTRY_SET_PATH = 1;         // drv_call_1
constexpr int DRV_ENTRY_GET_LEVEL = 2;        // drv_call_2
constexpr int DRV_ENTRY_GET_PATH = 3;         // drv_call_3
constexpr int DRV_ENTRY_SET_ALL = 4;          // drv_call_4
constexpr int DRV_ENTRY_MUTE = 5;             // drv_call_5
constexpr int DRV_ENTRY_CARD_BASE = 6;        // drv_call_6
constexpr int DRV_ENTRY_INPUT_COUNT = 7;      // drv_call_7
constexpr int DRV_ENTRY_RESERVED_8 = 8;       // drv_call_8
constexpr int DRV_ENTRY_RESERVED_9 = 9;       // drv_call_9

// The path words of the mixer-level entry: which of the mixer's paths an input takes to the output.
constexpr uint16_t MIXER_PATH_PLAY_ONLY = 0x40;  // straight to the output
constexpr uint16_t MIXER_PATH_PLAY_RECORD = 0;   // through the recording circuitry and its delay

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

// Entry 0 (BX, CX, DX in): sets mixer input `input` to `level` (0-100; above 100 taken as 100) on
// path `path` (a MIXER_PATH_* word). Returns the driver's AX: 0, or FFFFh refused.
uint16_t drv_set_mixer_level(uint16_t level, uint16_t path, uint16_t input);
// Entry 1 (BX, CX in): puts `input` on path `path`, keeping its level. AX: 0, or FFFFh refused.
uint16_t drv_call_1(uint16_t path, uint16_t input);
// Entry 2 (BX in): the level of `input`, in AX.
uint16_t drv_call_2(uint16_t input);
// Entry 3 (BX in): the path word of `input`, in AX.
uint16_t drv_call_3(uint16_t input);
// Entry 4 (CX, DX in): every input of the mixer to `level` on `path`. BX: 0.
uint16_t drv_call_4(uint16_t level, uint16_t path);
// Entry 5 (CX in): mutes `input` (level 0, its path kept). BX: 0, or FFFFh refused.
uint16_t drv_call_5(uint16_t input);
// Entry 6: the card's base port the driver was set up for, in BX.
uint16_t drv_call_6();
// Entry 7: the count of mixer inputs, in BX.
uint16_t drv_call_7();
// Entries 8 and 9 (BX, CX in): reserved; the driver ignores both words. BX: 0.
uint16_t drv_call_8(uint16_t a, uint16_t b);
uint16_t drv_call_9(uint16_t a, uint16_t b);

void drv_load_image();
