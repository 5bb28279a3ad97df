#include "host/host_clock.h"

#include "host/console/terminal.h"
#include "host/joystick/joystick.h"

namespace host {

void HostClock::stop_if_asked() {
    if (const int sig = quit_signal()) throw emu::HostQuit{128 + sig};
}

void HostClock::idle(emu::Machine& m, emu::PollKind kind) {
    stop_if_asked();
    inner_->idle(m, kind);
    console_.refresh(m);
}

void HostClock::tick(emu::Machine& m) {
    stop_if_asked();
    inner_->tick(m);
    if ((++calls_ & 3) == 0) console_.refresh(m);  // every fourth tick
}

std::unique_ptr<emu::ClockPolicy> make_host_clock(emu::ClockMode mode, Console& console,
                                                  JoystickSource* joystick, emu::TimeNs ahead_ns,
                                                  std::function<emu::TimeNs()> next_step, bool by_cost) {
    std::unique_ptr<emu::ClockPolicy> inner;
    if (mode == emu::ClockMode::Real) {
        // The consoles wake for a key as it comes; only a joystick source must be looked at: often
        // enough, or in each of the audio pacer's steps (a device period apart, about as often)
        // rather than in a wake of its own just before one.
        const emu::TimeNs longest_wait =
            joystick && !next_step ? emu::RealClock::PUMP_EVERY_NS : emu::RealClock::LONGEST_WAIT_NS;
        inner = std::make_unique<emu::RealClock>(
            [&console, joystick](emu::Machine& m, emu::TimeNs max_wait_ns) {
                console.pump(m, max_wait_ns);
                if (joystick) joystick->pump(m);
            },
            emu::RealClock::Pace{longest_wait, ahead_ns, std::move(next_step), by_cost});
    } else
        inner = std::make_unique<emu::VirtualClock>();
    return std::make_unique<HostClock>(std::move(inner), console);
}

}  // namespace host
