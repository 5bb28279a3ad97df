// Fits the sound hardware into a machine and loads its resident driver, as the PC would stand
// before the program starts: the Tonalux card's mixer on the I/O bus, then TXSOUND (unless it is
// not loaded). Call it after the machine is built and before the program runs.
#pragma once

#include <cstdint>

#include "emu/card/mixer.h"
#include "emu/card/tonalux.h"
#include "emu/machine.h"
#include "emu/txsound.h"

namespace emu {

struct SoundSettings {
    TonaluxSettings card;  // the card's jumpers; the driver is configured for the same base
    TxsoundSettings driver;
};

struct SoundHardware {
    Mixer& mixer;       // the card's mixer (a mixer nothing reaches when there is no card)
    Txsound* driver;    // null when not loaded
    TonaluxCard* card;  // null when there is no card
};

SoundHardware install_sound_hardware(Machine& m, const SoundSettings& settings);

}  // namespace emu
