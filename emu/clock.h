// Clock policies. Virtual time: an idle poll moves machine time straight to the next due timer, so
// minutes of machine time pass in milliseconds and every run is exactly repeatable; a poll for input
// when no input can ever come stops the run. Real time: machine time follows the wall clock; an idle
// poll sleeps the host thread until the next due timer (waking early for host input), and a machine
// that fell far behind (the host was suspended) does not race to catch up.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "emu/machine.h"

namespace emu {

std::unique_ptr<ClockPolicy> make_clock(ClockMode mode);

class VirtualClock : public ClockPolicy {
public:
    void idle(Machine& m, PollKind kind) override;

private:
    uint64_t idle_jumps_without_change_ = 0;
    TimeNs last_jump_to_ = -1;
};

class RealClock : public ClockPolicy {
public:
    // Waits up to `max_wait_ns` for host input and feeds what came to the machine.
    using InputPump = std::function<void(Machine&, TimeNs max_wait_ns)>;
    explicit RealClock(InputPump pump = nullptr) : pump_(std::move(pump)) {}
    void idle(Machine& m, PollKind kind) override;
    void tick(Machine& m) override;

    static constexpr TimeNs MAX_LAG_NS = 200'000'000;   // behind the wall clock by more: let it go
    static constexpr TimeNs PUMP_EVERY_NS = 10'000'000;  // host input is looked at this often

private:
    TimeNs wall_ns() const;
    void catch_up(Machine& m);
    InputPump pump_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    TimeNs offset_ns_ = 0;  // machine time = wall time since start - offset
    TimeNs last_pump_ns_ = 0;
};

}  // namespace emu
