// Fits the sound hardware into a machine and loads its resident driver, as the PC would stand
// before the program starts: the Tonalux card's mixer on the I/O bus, then TXSOUND (unless it is
// not loaded). Call it after the machine is built and before the program runs.
#pragma once

#include <cstdint>
#include <vector>

#include "emu/card/mixer.h"
#include "emu/card/tonalux.h"
#include "emu/cpu/device_driver.h"
#include "emu/machine.h"
#include "emu/txsound.h"

namespace emu {

struct SoundSettings {
    TonaluxSettings card;  // the card's jumpers; the driver is configured for the same base
    TxsoundSettings driver;
};

// Which driver: the machine's own stand-in in host code (emu/txsound.h), loaded at once, or
// TXSOUND.SYS as real code (txsound/), which the --exec start-up loads from CONFIG.SYS's line on
// the processor core. Without a TXSOUND.SYS in this build, the stand-in either way.
enum class DriverCode { Host, Machine };

struct SoundHardware {
    Mixer& mixer;       // the card's mixer (a mixer nothing reaches when there is no card)
    Txsound* driver;    // the stand-in; null when not loaded, or loaded as real code
    TonaluxCard* card;  // null when there is no card
    // The driver's mixer-level entry (entry 0), where the program's calls of it go; null when the
    // driver is not loaded or hands out no entries.
    pc::FarPtr mixer_level_entry;
    // The real driver's CONFIG.SYS line, for the start-up (exec_program); empty otherwise.
    std::vector<DeviceLine> config_sys;
};

SoundHardware install_sound_hardware(Machine& m, const SoundSettings& settings,
                                     DriverCode code = DriverCode::Host);

}  // namespace emu
