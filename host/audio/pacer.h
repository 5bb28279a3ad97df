// In real time, brings the card's sound up to now every PACE_NS (or every device period, if that is
// shorter). Left alone the card hands its output over at each access and at each end of a DMA block
// (23 ms at 11025 Hz); with the pacer the device's ring always holds what was played up to within
// PACE_NS of now, so a level change is heard one device period and a few milliseconds after it was
// made (see AudioDevice), and the ring can stay small.
#pragma once

#include "emu/card/tonalux.h"
#include "emu/machine.h"

namespace host {

// A short pace costs a host wake-up each time (a few microseconds); 2 ms keeps that well under 1%.
constexpr emu::TimeNs PACE_NS = 2'000'000;

// How often the pacer brings the card up to now, for a device of the given period.
emu::TimeNs pacing_ns(emu::TimeNs device_period_ns);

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
