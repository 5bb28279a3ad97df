// One machine time line, in nanoseconds since power-on. Devices own Timers: a due time and what
// happens then. Nothing ticks on its own; the machine runs the timers that are due whenever time
// moves (at every seam call), so each device only schedules the edges that matter.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace emu {

using TimeNs = int64_t;
constexpr TimeNs NEVER = std::numeric_limits<TimeNs>::max();
constexpr TimeNs NS_PER_SECOND = 1'000'000'000;

// Time of `count` periods of a clock of `hz`, exact to the nanosecond (rounded down).
constexpr TimeNs clock_periods_ns(int64_t count, int64_t hz) {
    // Whole seconds apart from the rest, so that 64 bits hold every product (the same result as
    // count * 1e9 / hz in 128 bits, at a fraction of the cost).
    if (count < 0 || hz <= 0 || hz > NS_PER_SECOND) return TimeNs((__int128(count) * NS_PER_SECOND) / hz);
    return (count / hz) * NS_PER_SECOND + (count % hz) * NS_PER_SECOND / hz;
}

class Scheduler;

class Timer {
  public:
    Timer(Scheduler& scheduler, std::string name, std::function<void()> fire);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void schedule_at(TimeNs at);
    void cancel() { schedule_at(NEVER); }
    // Due at `at`, but what happens then changes nothing the program could see before its next seam
    // call (an output line going low, which requests no interrupt): a real-time host waiting for the
    // program need not wake before `wake_at` (this timer's next event that matters). The timer still
    // runs in its turn when time next moves.
    void schedule_quietly(TimeNs at, TimeNs wake_at) {
        schedule_at(at);
        wake_ = wake_at;
    }
    TimeNs due() const { return due_; }
    const std::string& name() const { return name_; }

  private:
    friend class Scheduler;
    Scheduler& scheduler_;
    std::string name_;
    std::function<void()> fire_;
    TimeNs due_ = NEVER;
    TimeNs wake_ = NEVER;  // when the host must wake for this timer: due_, or later when quiet
};

class Scheduler {
  public:
    TimeNs now() const { return now_; }
    TimeNs next_due() const { return next_due_; }
    // The earliest time a host waiting for the program must wake (quiet due times skipped).
    TimeNs next_wake() const;
    // The earliest due timer, or null.
    const Timer* next_timer() const;

    // The machine time at which the host wants its next turn (the clock policy's tick), NEVER for
    // none. It is no timer (nothing runs then, and no clock jumps to it); the machine asks
    // host_turn_due() when time has left the quiet way.
    void set_host_turn(TimeNs at) {
        host_turn_ = at;
        refresh_quiet_until();
    }
    bool host_turn_due() const { return now_ >= host_turn_; }
    // While held, no step is quiet: the machine has work for its next seam call (an interrupt to
    // deliver).
    void hold_quiet_steps(bool held) {
        if (held == quiet_held_) return;  // asked at every change of the flags
        quiet_held_ = held;
        refresh_quiet_until();
    }
    // Time before this moves quietly: no timer falls due, the host's turn has not come and no
    // work waits. (One value, so that the seam's hottest calls test one thing.)
    TimeNs quiet_until() const { return quiet_until_; }

    // Move time forward to `t` (never back), running every timer that falls due on the way, in
    // order of due time. A timer may reschedule itself or others.
    void advance_to(TimeNs t) {
        if (t < quiet_until_) {
            if (t > now_) now_ = t;
        } else {
            run_timers_to(t);
        }
    }
    // Time moves to `t`, which lies between now and quiet_until() (the caller has checked it):
    // the seam's calls take this way.
    void move_before_due(TimeNs t) { now_ = t; }
    // Run the timers already due at the current time.
    void run_due() { advance_to(now_); }

  private:
    friend class Timer;
    void recompute();
    void set_next_due(TimeNs t) {
        next_due_ = t;
        refresh_quiet_until();
    }
    void refresh_quiet_until() {
        quiet_until_ = quiet_held_ ? std::numeric_limits<TimeNs>::min() : std::min(next_due_, host_turn_);
    }
    void run_timers_to(TimeNs t);
    TimeNs now_ = 0;
    TimeNs next_due_ = NEVER;
    TimeNs host_turn_ = NEVER;
    bool quiet_held_ = false;
    TimeNs quiet_until_ = NEVER;  // min(next_due_, host_turn_), or before all time while held
    std::vector<Timer*> timers_;
};

}  // namespace emu
