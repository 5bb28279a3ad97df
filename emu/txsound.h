// TXSOUND, the Tonalux card's resident driver, as host code: the machine's own stand-in for
// TXSOUND.SYS, which the built-in demo runs with where speed matters. Under --exec the start-up loads
// the real driver instead, built from txsound/ and configured from the same settings by its
// CONFIG.SYS line (txsound_config_line); both answer alike, keep the same fixed places, and show
// their own port accesses in the trace. As it sits in memory after DOS has loaded it: it owns
// INT 2Fh for multiplex id BCh (every other AH goes on to the previous owner) and keeps its data at
// DRIVER_SEG (0C00h):
//   0C00:0010..  its routines: the INT 2Fh handler, then entry n at 0C00:0020 + 16 n
//   0C00:0200    the entry table: far pointers (offset word, segment word), entry_count of them;
//                the slots of entries an older driver lacks stay zero
//   0C00:0240    its RegisterShadow, 36 bytes: the card layer's offsets 12-26 (0x31 at 12 and 0x09
//                at 18 after loading, as the card was initialised), every other byte reserved, zero
// Multiplex functions (AX in; what comes back):
//   BC00h  installation check, BX = 3F3Fh: AL = FFh, and BX XOR CX XOR DX = SIGNATURE ("TX")
//   BC01h  version: BX = low word, CX = high word, in ASCII digits ("0103" = 1.03: CX 3031h, BX 3033h)
//   BC02h  shadow: AX = SIGNATURE, DX:BX = the RegisterShadow (a driver set not to offer it
//          treats the function as unknown)
//   BC03h  table: DX:BX = the entry table, CX = entry_count
//   BC04h  resources: BL = DMA channel, CL = IRQ of the card (BH = CH = 0)
//   other  unknown: registers returned as they came
// Entries (called far; in and out registers as the program's table of callers has them; SI, DI, DS
// and the stack are kept). An input number above 15 is refused with FFFFh and nothing is done.
//   0  set level  BX = level 0-100 (above 100 taken as 100), CX = path word (bit 6: 40h = PLAY ONLY,
//                 clear = PLAY and RECORD), DX = input 0-15                     -> AX = 0 / FFFFh
//   1  set path   BX = path word, CX = input; the level is kept                  -> AX = 0 / FFFFh
//   2  get level  BX = input                                                     -> AX = level
//   3  get path   BX = input                                                     -> AX = path word
//   4  set all    CX = level, DX = path word: every input of the mixer           -> BX = 0
//   5  mute       CX = input: level 0, the path kept                             -> BX = 0 / FFFFh
//   6  card base  -                                                              -> BX = base port
//   7  inputs     -                                                              -> BX = 16
//   8, 9 reserved BX, CX ignored                                                 -> BX = 0
// The driver reaches the mixer only through the card's registers (select, level, path), at the card
// base it was configured for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "emu/machine.h"

namespace emu {

// How the driver was installed (its configuration line, in effect).
struct TxsoundSettings {
    bool loaded = true;             // --driver=none: not loaded at all
    uint32_t version = 0x30313033;  // --driver=1.03: ASCII digits "0103"; 1.02 and lower are too old
    bool offers_shadow = true;      // --driver-shadow=no: BC02h is unknown to it
    uint8_t dma_channel = 5;        // --dma=N (0-7): what BC04h reports for the card
    uint8_t irq = 7;                // --irq=N (0-15)
    uint16_t entry_count = 10;      // 4: an older driver whose table ends after entry 3 (0-10)
    uint16_t card_base = 0x388;     // where it programs the card; install_sound_hardware sets the card's
};

// "1.03" or "12.34" (one or two digits, a point, two digits) into the driver's ASCII version word;
// false when the text is not such a version.
bool txsound_parse_version(std::string_view text, uint32_t& version);

// What follows DEVICE= in CONFIG.SYS for TXSOUND.SYS set up as `settings` say (txsound/init.cpp
// reads it): "TXSOUND.SYS /B:388 /D:5 /I:7 /V:1.03 /E:10 /S:Y".
std::string txsound_config_line(const TxsoundSettings& settings);

class Txsound : public Device {
  public:
    static constexpr uint8_t MULTIPLEX_ID = 0xBC;
    static constexpr uint16_t QUERY_WORD = 0x3F3F;
    static constexpr uint16_t SIGNATURE = 0x5854;  // "TX" in memory order
    static constexpr uint16_t TABLE_OFFSET = 0x0200;
    static constexpr uint16_t SHADOW_OFFSET = 0x0240;
    static constexpr uint16_t SHADOW_BYTES = 36;
    static constexpr int MAX_ENTRIES = 10;
    static constexpr uint16_t FIRST_ENTRY_OFFSET = 0x0020;  // entry n at 0020h + 16 n
    static constexpr uint16_t ENTRY_SPACING = 16;

    // Loads the driver: writes its data, registers its routines, hooks INT 2Fh.
    Txsound(Machine& m, const TxsoundSettings& settings);

    const TxsoundSettings& settings() const { return settings_; }
    pc::FarPtr shadow_address() const { return pc::far_ptr(layout::DRIVER_SEG, SHADOW_OFFSET); }
    pc::FarPtr table_address() const { return pc::far_ptr(layout::DRIVER_SEG, TABLE_OFFSET); }
    pc::FarPtr entry(int index) const { return entries_[index]; }  // null where the table has none
    pc::FarPtr multiplex_handler() const { return handler_; }
    pc::FarPtr previous_multiplex() const { return previous_; }

  private:
    void multiplex(pc::Regs& r);
    void install_entries();
    // The card's mixer registers, at default port XOR the configured base's translate code.
    void card_out(uint16_t default_port, uint8_t value);
    uint8_t card_in(uint16_t default_port);
    // Programs one input; false (nothing done) for an input above 15.
    bool set_input(uint16_t input, uint16_t level, uint16_t path_word);
    uint16_t read_input(uint16_t input, uint16_t default_port);

    Machine& m_;
    TxsoundSettings settings_;
    uint16_t port_xlat_;
    pc::FarPtr handler_;
    pc::FarPtr previous_;
    pc::FarPtr entries_[MAX_ENTRIES] = {};
};

}  // namespace emu
