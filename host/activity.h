// What the program is at, told from what the machine sees, for the host line: the card's output
// running is playback; the joystick read while nothing plays is the calibration.
#pragma once

#include <cstdint>

#include "emu/card/tonalux.h"
#include "emu/machine.h"
#include "host/console/host_line.h"

namespace host {

class ActivityWatch {
  public:
    // `card` may be null (no card: the program never plays).
    explicit ActivityWatch(emu::TonaluxCard* card) : card_(card) {}
    Activity look(emu::Machine& m);

    // How long after the last block end, or the last joystick read, the activity still counts.
    static constexpr emu::TimeNs RECENT_NS = 500'000'000;

  private:
    emu::TonaluxCard* card_;
    uint64_t blocks_seen_ = 0, reads_seen_ = 0;
    emu::TimeNs last_block_ns_ = -1, last_read_ns_ = -1;
};

}  // namespace host
