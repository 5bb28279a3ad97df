// Channel 0 of the AT's 8254 as the BIOS leaves it: mode 3, divisor 65536, so IRQ 0 rises
// 1193180 / 65536 (about 18.2) times a second. The program never reprograms it, so the counter is
// modelled only as that edge.
#pragma once

#include "emu/scheduler.h"

namespace emu {

class Machine;

constexpr int64_t PIT_CLOCK_HZ = 1193180;
constexpr int64_t BIOS_TICK_DIVISOR = 65536;

class SystemTimer {
  public:
    explicit SystemTimer(Machine& m);
    uint64_t edges() const { return edges_; }

  private:
    void fire();
    Machine& m_;
    Timer timer_;
    uint64_t edges_ = 0;
    bool high_ = false;
};

}  // namespace emu
