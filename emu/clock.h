// Clock policies. Virtual time: an idle poll moves machine time straight to the next due timer, so
// minutes of machine time pass in milliseconds and every run is exactly repeatable; a poll for input
// when no input can ever come stops the run (unless it has a machine-time limit, which ends it
// instead). Real time: machine time follows the wall clock; an idle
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
        // With an audio device: the machine time of the audio pacer's next step, the one event an
        // idle host wakes for (see idle()); null when every event wakes it at its own time.
        std::function<TimeNs()> next_step = nullptr;
        // Machine time is what the processor core's instructions cost (--exec): a tick never moves
        // it to the wall clock. A machine that ran ahead waits for the wall clock; one behind it
        // is a host too slow for the instructions' pace, which keeping_up() tells.
        bool by_cost = false;
    };
    explicit RealClock(InputPump pump = nullptr);
    RealClock(InputPump pump, Pace pace, WallClock wall = steady_wall_ns);
    void idle(Machine& m, PollKind kind) override;
    void tick(Machine& m) override;
    bool keeping_up() const override;

    static constexpr TimeNs MAX_LAG_NS = 200'000'000;    // behind the wall clock by more: let it go
    static constexpr TimeNs PUMP_EVERY_NS = 10'000'000;  // host input is looked at this often (wall time)
    static constexpr TimeNs LONGEST_WAIT_NS =
        100'000'000;  // an idle poll with nothing due waits this long at most
    // How far ahead a host with no audio device and no moving picture lets the machine run: what
    // the machine writes shows early rather than late, and a key is taken at once, at the
    // machine's time (in a recording it lands at most this much after it was typed). A wake then
    // handles every event of the next 100 ms - the card's block ends (23 ms apart at 11025 Hz,
    // 6 ms at 44100) and the timer's ticks (55 ms) - so the host wakes about ten times a second,
    // as an idle poll with nothing due does (LONGEST_WAIT_NS), instead of once for each event.
    static constexpr TimeNs RUN_AHEAD_NS = 100'000'000;
    // Paced by cost, a machine this far past its allowance waits (shorter waits cost more than
    // they give: a tick comes every 50 us of machine time).
    static constexpr TimeNs PACE_SLACK_NS = 1'000'000;
    // A host that had to let machine time slip within this much wall time is not keeping up.
    static constexpr TimeNs SLIP_SHOWN_NS = 1'000'000'000;

    static TimeNs steady_wall_ns();

  private:
    // Moves machine time up to the wall clock (when behind) and returns the wall clock's time,
    // on the machine's scale. Pacing by steps, it stops at the first event due on the way, so that
    // the program sees each event at its own machine time.
    TimeNs catch_up(Machine& m);
    // tick() of a machine paced by its instructions' cost.
    void pace_by_cost(Machine& m);
    InputPump pump_;
    Pace pace_;
    WallClock wall_;
    TimeNs start_ns_;
    TimeNs offset_ns_ = 0;  // machine time = wall time since start - offset
    TimeNs last_wall_ns_;   // the wall clock at the last catch_up
    TimeNs last_pump_wall_ns_;
    TimeNs last_slip_wall_ns_ = -1;  // paced by cost: when machine time last slipped behind for good
};

}  // namespace emu
