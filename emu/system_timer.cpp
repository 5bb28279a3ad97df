#include "emu/system_timer.h"

#include "emu/machine.h"

namespace emu {

SystemTimer::SystemTimer(Machine& m) : m_(m), timer_(m.scheduler, "system timer", [this] { fire(); }) {
    timer_.schedule_at(clock_periods_ns(BIOS_TICK_DIVISOR, PIT_CLOCK_HZ));
}

void SystemTimer::fire() {
    // Mode 3: OUT0 is high for the first half of each period, low for the second; the 8259 latches
    // the rising edge and the line stays up long past the acknowledge.
    if (!high_) {
        ++edges_;
        high_ = true;
        m_.raise_irq(0, true);
        // The falling edge requests nothing; a host waiting for the program wakes for the next rise.
        timer_.schedule_quietly(
            clock_periods_ns(int64_t(edges_) * BIOS_TICK_DIVISOR + BIOS_TICK_DIVISOR / 2, PIT_CLOCK_HZ),
            clock_periods_ns(int64_t(edges_ + 1) * BIOS_TICK_DIVISOR, PIT_CLOCK_HZ));
    } else {
        high_ = false;
        m_.raise_irq(0, false);
        timer_.schedule_at(clock_periods_ns(int64_t(edges_ + 1) * BIOS_TICK_DIVISOR, PIT_CLOCK_HZ));
    }
}

}  // namespace emu
