#include "emu/clock.h"

#include <algorithm>
#include <thread>

#include "emu/keyboard.h"

namespace emu {

std::unique_ptr<ClockPolicy> make_clock(ClockMode mode) {
    if (mode == ClockMode::Real) return std::make_unique<RealClock>();
    return std::make_unique<VirtualClock>();
}

void VirtualClock::idle(Machine& m, PollKind kind) {
    if (kind == PollKind::Input && !m.input_may_come() && !m.keyboard().busy())
        m.fault("the program waits for input that can never come (no more scripted input)");
    const TimeNs next = m.scheduler.next_due();
    if (next == NEVER) m.fault("the program waits for an event that can never come (nothing is scheduled)");
    // Jumping from event to event while the program never sees anything change means it waits for
    // something no device will ever do (say, a tick with IRQ 0 masked).
    idle_jumps_without_change_ = (last_jump_to_ == m.now()) ? idle_jumps_without_change_ : 0;
    if (++idle_jumps_without_change_ > 1'000'000)
        m.fault("the program waits for an event that can never come (a million idle polls, nothing changed)");
    m.scheduler.advance_to(std::max(next, m.now()));
    last_jump_to_ = m.now();
}

TimeNs RealClock::wall_ns() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_)
               .count() -
           offset_ns_;
}

void RealClock::catch_up(Machine& m) {
    const TimeNs wall = wall_ns();
    if (wall - m.now() > MAX_LAG_NS) offset_ns_ += wall - m.now() - MAX_LAG_NS;
    const TimeNs target = wall_ns();
    if (target > m.now()) m.scheduler.advance_to(target);
}

void RealClock::tick(Machine& m) {
    catch_up(m);
    if (pump_ && m.now() - last_pump_ns_ >= PUMP_EVERY_NS) {
        last_pump_ns_ = m.now();
        pump_(m, 0);
    }
}

void RealClock::idle(Machine& m, PollKind) {
    catch_up(m);
    const TimeNs next = m.scheduler.next_wake();
    TimeNs wait = std::min<TimeNs>(next == NEVER ? PUMP_EVERY_NS : next - m.now(), longest_wait_ns_);
    if (wait > 0) {
        if (pump_) pump_(m, wait);
        else std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    } else if (pump_) {
        pump_(m, 0);
    }
    last_pump_ns_ = m.now();
    catch_up(m);
}

}  // namespace emu
