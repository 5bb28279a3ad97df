// In real time, brings the card's sound up to now once an audio device period. Left alone the card
// hands its output over at each access and at each end of a DMA block (23 ms at 11025 Hz); with
// the pacer a level change reaches the device within a period instead of waiting for the block's
// end, and the ring between machine and device can stay small.
#pragma once

#include "emu/card/tonalux.h"
#include "emu/machine.h"

namespace host {

class AudioPacer {
  public:
    AudioPacer(emu::Machine& m, emu::TonaluxCard& card, emu::TimeNs period_ns);

  private:
    void fire();

    emu::Machine& m_;
    emu::TonaluxCard& card_;
    emu::TimeNs period_ns_;
    emu::Timer timer_;
};

}  // namespace host
