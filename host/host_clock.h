// The clock policy of a run with a person or a script outside: the real or virtual clock, plus what
// the host must do at the machine's seam calls - stop when a signal asked it to, and keep the
// console's view current.
#pragma once

#include <functional>
#include <memory>

#include "emu/clock.h"
#include "host/console/console.h"

namespace host {

class HostClock : public emu::ClockPolicy {
  public:
    HostClock(std::unique_ptr<emu::ClockPolicy> inner, Console& console)
        : inner_(std::move(inner)), console_(console) {}
    void idle(emu::Machine& m, emu::PollKind kind) override;
    void tick(emu::Machine& m) override;
    bool keeping_up() const override { return inner_->keeping_up(); }

  private:
    void stop_if_asked();
    std::unique_ptr<emu::ClockPolicy> inner_;
    Console& console_;
    unsigned calls_ = 0;
};

class JoystickSource;

// The clock for `mode`; in real time the console's pump reads the host's keys, the joystick source
// (if any) is looked at right after, and a wake may run the machine up to `ahead_ns` ahead of the
// wall clock, or, given `next_step` (an audio pacer's), the host wakes only for those steps; with
// `by_cost` machine time is a processor core's instruction cost (emu::RealClock::Pace).
std::unique_ptr<emu::ClockPolicy> make_host_clock(emu::ClockMode mode, Console& console,
                                                  JoystickSource* joystick = nullptr,
                                                  emu::TimeNs ahead_ns = 0,
                                                  std::function<emu::TimeNs()> next_step = nullptr,
                                                  bool by_cost = false);

}  // namespace host
