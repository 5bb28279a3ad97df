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
    // With a machine-time limit the wait is the program's own: it ends at the limit (a program that
    // plays while it looks for keys plays on until then).
    if (kind == PollKind::Input && !m.input_may_come() && !m.keyboard().busy() &&
        m.settings().timeout_ns == NEVER)
        m.fault_input_never_comes("the program waits for input that can never come");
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

TimeNs RealClock::steady_wall_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RealClock::RealClock(InputPump pump) : RealClock(std::move(pump), Pace{}) {}

RealClock::RealClock(InputPump pump, Pace pace, WallClock wall)
    : pump_(std::move(pump)),
      pace_(std::move(pace)),
      wall_(std::move(wall)),
      start_ns_(wall_()),
      last_wall_ns_(start_ns_),
      last_pump_wall_ns_(start_ns_) {}

TimeNs RealClock::catch_up(Machine& m) {
    last_wall_ns_ = wall_();
    TimeNs wall = last_wall_ns_ - start_ns_ - offset_ns_;
    if (wall - m.now() > MAX_LAG_NS) {
        offset_ns_ += wall - m.now() - MAX_LAG_NS;
        wall = m.now() + MAX_LAG_NS;
    }
    if (wall > m.now())
        m.scheduler.advance_to(pace_.next_step ? std::min(wall, m.scheduler.next_wake()) : wall);
    return wall;
}

void RealClock::pace_by_cost(Machine& m) {
    last_wall_ns_ = wall_();
    const TimeNs wall = last_wall_ns_ - start_ns_ - offset_ns_;
    const TimeNs ahead = m.now() - wall;
    if (ahead > pace_.ahead_ns + PACE_SLACK_NS) {
        // Faster than the instructions' cost: wait for the wall clock (looking for input meanwhile).
        const TimeNs wait = std::min(ahead - pace_.ahead_ns, pace_.longest_wait_ns);
        if (pump_)
            pump_(m, wait);
        else
            std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        last_wall_ns_ = wall_();
        last_pump_wall_ns_ = last_wall_ns_;
    } else if (-ahead > MAX_LAG_NS) {
        // Slower: machine time keeps the instructions' cost and falls behind; past the lag the
        // wall clock takes the slip.
        offset_ns_ += -ahead - MAX_LAG_NS;
        last_slip_wall_ns_ = last_wall_ns_;
    }
}

bool RealClock::keeping_up() const {
    return last_slip_wall_ns_ < 0 || last_wall_ns_ - last_slip_wall_ns_ > SLIP_SHOWN_NS;
}

void RealClock::tick(Machine& m) {
    if (pace_.by_cost)
        pace_by_cost(m);
    else
        catch_up(m);
    // (On the wall clock: a machine running ahead passes 10 ms in no time, and the host's input
    // has not changed meanwhile.)
    if (pump_ && last_wall_ns_ - last_pump_wall_ns_ >= PUMP_EVERY_NS) {
        last_pump_wall_ns_ = last_wall_ns_;
        pump_(m, 0);
    }
}

void RealClock::idle(Machine& m, PollKind) {
    const TimeNs due = m.scheduler.next_wake();
    const TimeNs wall = catch_up(m);
    // Paced by steps, the machine is behind the wall clock after a wait: the events it skipped come
    // one at a time, each at its own machine time, with the program's turn in between.
    if (pace_.next_step && due <= wall) return;
    const TimeNs next = m.scheduler.next_wake();
    // Running ahead: an event due within the allowance is handled in this wake, at once, as the
    // virtual clock would; the wait below lasts until the wall clock reaches the next event
    // itself, so the wake that follows handles every event of a whole allowance. Machine time is
    // never more than the allowance past the wall clock, and what the machine computes is the
    // same: only when the host does it moves. Input that comes meanwhile is the machine's at its
    // own time (it is ahead), in the order it came.
    if (next != NEVER && next - wall <= pace_.ahead_ns) {
        m.scheduler.advance_to(next);
        return;
    }
    // Paced by steps (an audio device): the host sleeps until the pacer's next step, and the block
    // ends and timer ticks due before it wait for that wake. The machine stays behind the wall clock
    // by at most a step, never ahead of it, so the device's ring holds at each pull just what it
    // would hold had the host woken for every event (the step brings the card up to the wall clock
    // just before the pull), and a key that comes meanwhile is the machine's at a time no later
    // than its arrival: heard no later than with a wake for each event.
    TimeNs until = next;
    if (pace_.next_step) {
        const TimeNs step = pace_.next_step();
        if (step != NEVER) until = std::max(next, step);
    }
    // (From the wall clock, not machine time: a machine ahead of it still waits for the event.)
    const TimeNs wait =
        std::min<TimeNs>(until == NEVER ? PUMP_EVERY_NS : until - wall, pace_.longest_wait_ns);
    if (pump_)
        pump_(m, wait);
    else
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    catch_up(m);
    last_pump_wall_ns_ = last_wall_ns_;
}

}  // namespace emu
