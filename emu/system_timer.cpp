#include "emu/system_timer.h"

#include "emu/machine.h"

namespace emu {

SystemTimer::SystemTimer(Machine& m) : m_(m), timer_(m.scheduler, "system timer", [this] { fire(); }) {
    timer_.schedule_at(clock_periods_ns(BIOS_TICK_DIVISOR, PIT_CLOCK_HZ));
}

void SystemTimer::fire() {
    ++edges_;
    m_.raise_irq(0, true);  // the rising edge of OUT0 is latched by the 8259
    m_.raise_irq(0, false);
    timer_.schedule_at(clock_periods_ns(int64_t(edges_ + 1) * BIOS_TICK_DIVISOR, PIT_CLOCK_HZ));
}

}  // namespace emu
