// TXSOUND.SYS inside: what its resident part (driver.cpp) and its start (init.cpp) share, and the
// names txsound.S and txsound.ld give to its fixed places.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace txsound {

constexpr uint16_t DEFAULT_BASE = 0x388;
constexpr int MAX_ENTRIES = 10;
constexpr uint16_t SHADOW_BYTES = 36;
// Entry n's code is at SLOTS + n * SLOT_BYTES (txsound.S).
constexpr uint16_t SLOTS = 0x0020;
constexpr uint16_t SLOT_BYTES = 16;

// What the driver was told on its CONFIG.SYS line (init.cpp reads it).
struct Config {
    uint32_t version = 0x30313033;  // ASCII digits, high word first: "0103" is 1.03
    bool offers_shadow = true;
    uint8_t dma_channel = 5;
    uint8_t irq = 7;
    uint16_t entry_count = MAX_ENTRIES;
    uint16_t card_base = DEFAULT_BASE;
};
extern Config config;

// The driver's own segment.
inline uint16_t own_segment() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// Carries out the INIT request at `request`: reads the CONFIG.SYS line, fills the entry table,
// takes INT 2Fh and answers with the break address (code only the start needs: init.cpp).
void init(pc::FarPtr request);

}  // namespace txsound

extern "C" {
// The fixed places (txsound.ld).
extern pc::FarPtr txsound_table[txsound::MAX_ENTRIES];
extern uint8_t txsound_shadow[txsound::SHADOW_BYTES];
extern uint8_t TXSOUND_RESIDENT_END[];
// txsound.S: the handler that INT 2Fh is pointed at, and where it chains to.
void txsound_multiplex_handler();
extern pc::FarPtr txsound_previous_multiplex;
// The request the strategy routine was given.
extern pc::FarPtr txsound_request;

// The routines txsound.S enters, with the caller's registers.
void txsound_multiplex(pc::Regs& r);
void txsound_request_routine(pc::Regs& r);
void txsound_set_level(pc::Regs& r);
void txsound_set_path(pc::Regs& r);
void txsound_get_level(pc::Regs& r);
void txsound_get_path(pc::Regs& r);
void txsound_set_all(pc::Regs& r);
void txsound_mute(pc::Regs& r);
void txsound_card_base(pc::Regs& r);
void txsound_input_count(pc::Regs& r);
void txsound_reserved(pc::Regs& r);
}
