// Clock policies. Virtual time: an idle poll moves machine time straight to the next due timer, so
// minutes of machine time pass in milliseconds and every run is exactly repeatable; a poll for input
// when no input can ever come stops the run. Real time: machine time follows the wall clock; an idle
// poll sleeps the host thread until the next due timer that is not quiet (waking early for host
// input), and a machine that fell far behind (the host was suspended) does not race to catch up.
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
    // Wall time in nanoseconds on a steady clock (any origin); a test gives its own.
    using WallClock = std::function<TimeNs()>;
    struct Pace {
        // How long an idle poll may wait for host input before the pump is called again. A pump
        // that wakes for input as it comes (a terminal) can wait for the next machine event; one
        // that must look (a game controller) wants PUMP_EVERY_NS.
        TimeNs longest_wait_ns = PUMP_EVERY_NS;
        // How far a wake may run the machine ahead of the wall clock (see idle()); 0 when the
        // machine's time must stay with the wall clock's (an audio device takes its sound).
        TimeNs ahead_ns = 0;
    };
    explicit RealClock(InputPump pump = nullptr);
    RealClock(InputPump pump, Pace pace, WallClock wall = steady_wall_ns);
    void idle(Machine& m, PollKind kind) override;
    void tick(Machine& m) override;

    static constexpr TimeNs MAX_LAG_NS = 200'000'000;   // behind the wall clock by more: let it go
    static constexpr TimeNs PUMP_EVERY_NS = 10'000'000;  // host input is looked at this often
    static constexpr TimeNs LONGEST_WAIT_NS = 100'000'000;  // an idle poll with nothing due waits this long at most
    // With no audio device, what runs ahead shows nowhere sooner than the console's next refresh
    // (20 ms), and the card's block ends (23 ms at 11025 Hz) and the timer ticks (55 ms) then come
    // two or three to a host wake-up instead of one each.
    static constexpr TimeNs RUN_AHEAD_NS = 30'000'000;

    static TimeNs steady_wall_ns();

private:
    // Moves machine time up to the wall clock (when behind) and returns the wall clock's time,
    // on the machine's scale.
    TimeNs catch_up(Machine& m);
    InputPump pump_;
    Pace pace_;
    WallClock wall_;
    TimeNs start_ns_;
    TimeNs offset_ns_ = 0;  // machine time = wall time since start - offset
    TimeNs last_pump_ns_ = 0;
};

}  // namespace emu
