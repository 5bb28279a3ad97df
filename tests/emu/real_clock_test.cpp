// The real clock on a wall clock of the test's own: when the host sleeps, for how long, and that
// running ahead changes when the host works but nothing the machine computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "emu/clock.h"
#include "emu/machine.h"

namespace {

using emu::TimeNs;
constexpr TimeNs MS = 1'000'000;
constexpr TimeNs BLOCK_NS = 23'219'955;  // 256 frames at 11025 Hz, as the card's block ends come
constexpr size_t BLOCKS = 43;            // a second's worth (the last at 998 ms)
constexpr size_t TICKS = 18;             // the system timer's in that time

// A machine whose "card" ends a block every BLOCK_NS (besides the system timer's ticks), idled by
// a program with nothing else to do for one second of machine time, on a wall clock that only the
// host's sleeps move.
struct IdleSecond {
    std::vector<TimeNs> fired;      // machine time of each block end
    std::vector<TimeNs> waits;      // each sleep the host asked for (0: a look for input)
    TimeNs furthest_ahead_ns = -1;  // machine time past the wall clock, at a block end
    TimeNs most_behind_ns = 0;      // wall clock past machine time, at a block end
    // With an audio pacer's steps (step_ns > 0):
    TimeNs step_late_ns = 0;              // wall clock past a step's machine time when it came
    bool blocks_before_step_done = true;  // at each step, every block end due before it was handled
    size_t most_events_a_turn = 0;        // block ends and steps handled in one poll or one tick
};

IdleSecond idle_one_second(TimeNs ahead_ns, TimeNs head_start_ns = 0, TimeNs step_ns = 0) {
    emu::Machine m{emu::MachineSettings{}};
    IdleSecond r;
    TimeNs wall = 0;
    size_t events_this_turn = 0;
    emu::Timer block(m.scheduler, "block end", [&] {
        r.fired.push_back(m.now());
        r.furthest_ahead_ns = std::max(r.furthest_ahead_ns, m.now() - wall);
        r.most_behind_ns = std::max(r.most_behind_ns, wall - m.now());
        ++events_this_turn;
    });
    emu::Timer step(m.scheduler, "audio pacer", [&] {
        r.step_late_ns = std::max(r.step_late_ns, wall - m.now());
        r.furthest_ahead_ns = std::max(r.furthest_ahead_ns, m.now() - wall);
        if (r.fired.size() != size_t(m.now() / BLOCK_NS)) r.blocks_before_step_done = false;
        step.schedule_at(m.now() + step_ns);
        ++events_this_turn;
    });
    emu::RealClock::Pace pace{emu::RealClock::LONGEST_WAIT_NS, ahead_ns};
    if (step_ns > 0) {
        step.schedule_at(step_ns);
        pace.next_step = [&] { return step.due(); };
    }
    emu::RealClock clock(
        [&](emu::Machine&, TimeNs max_wait_ns) {
            r.waits.push_back(max_wait_ns);
            wall += max_wait_ns;  // no input came
        },
        pace, [&] { return wall; });
    block.schedule_at(BLOCK_NS);
    m.scheduler.advance_to(head_start_ns);  // the program's own work put machine time ahead
    auto turn = [&](auto&& call) {
        events_this_turn = 0;
        call();
        r.most_events_a_turn = std::max(r.most_events_a_turn, events_this_turn);
    };
    while (r.fired.size() < BLOCKS) {
        turn([&] { clock.idle(m, emu::PollKind::Input); });
        turn([&] { clock.tick(m); });  // the program's seam calls between two polls
        if (block.due() == emu::NEVER) block.schedule_at(BLOCK_NS * TimeNs(r.fired.size() + 1));
    }
    return r;
}

TEST(RealClock, RunningAheadHandlesSeveralEventsAWakeAndComputesTheSame) {
    const IdleSecond paced = idle_one_second(0);
    const IdleSecond ahead = idle_one_second(emu::RealClock::RUN_AHEAD_NS);
    // Every block ends at its own machine time either way.
    EXPECT_EQ(ahead.fired, paced.fired);
    // Paced: one sleep per block end and per timer tick, each ending right on the event.
    EXPECT_EQ(paced.waits.size(), BLOCKS + TICKS);
    EXPECT_EQ(paced.furthest_ahead_ns, 0);
    EXPECT_EQ(paced.most_behind_ns, 0);
    // Ahead: about one sleep per allowance, never more than the allowance ahead, never behind;
    // and no looks for input in between (the wall clock has not moved).
    EXPECT_EQ(std::count(ahead.waits.begin(), ahead.waits.end(), 0), 0);
    EXPECT_LE(ahead.waits.size(), size_t(emu::NS_PER_SECOND / emu::RealClock::RUN_AHEAD_NS + 1));
    EXPECT_GT(ahead.furthest_ahead_ns, 3 * BLOCK_NS);
    EXPECT_LE(ahead.furthest_ahead_ns, emu::RealClock::RUN_AHEAD_NS);
    EXPECT_EQ(ahead.most_behind_ns, 0);
}

TEST(RealClock, PacedByAudioStepsWakesOnlyForThemAndComputesTheSame) {
    constexpr TimeNs STEP_NS = 10'666'666;  // a device period of 512 frames at 48 kHz
    const IdleSecond paced = idle_one_second(0);
    const IdleSecond stepped = idle_one_second(0, 0, STEP_NS);
    // Every block ends at its own machine time, and the program has its turn after each event
    // (an interrupt is taken when it is due, not after the next one).
    EXPECT_EQ(stepped.fired, paced.fired);
    EXPECT_EQ(stepped.most_events_a_turn, 1u);
    // One sleep per step, not one more per block end and timer tick.
    const size_t steps = size_t(stepped.fired.back() / STEP_NS);
    EXPECT_GE(stepped.waits.size(), steps);
    EXPECT_LE(stepped.waits.size(), steps + 1);
    // Never ahead of the wall clock (a key that comes is the machine's no later than it came),
    // behind by less than a step; and each step finds every block end before it handled, on time.
    EXPECT_LE(stepped.furthest_ahead_ns, 0);
    EXPECT_GT(stepped.most_behind_ns, 0);
    EXPECT_LT(stepped.most_behind_ns, STEP_NS);
    EXPECT_EQ(stepped.step_late_ns, 0);
    EXPECT_TRUE(stepped.blocks_before_step_done);
}

TEST(RealClock, SleepsUntilTheWallClockReachesTheNextEvent) {
    // The program's work put machine time 5 ms past the wall clock: the sleep still lasts until
    // the wall clock reaches the first block end, in one wait (not 18 ms, then 5 more).
    const IdleSecond r = idle_one_second(0, 5 * MS);
    ASSERT_FALSE(r.waits.empty());
    EXPECT_EQ(r.waits.front(), BLOCK_NS);
    EXPECT_EQ(r.fired.front(), BLOCK_NS);
}

TEST(RealClock, AMachineFarBehindTheWallClockDoesNotRaceToCatchUp) {
    emu::Machine m{emu::MachineSettings{}};
    TimeNs wall = 0;
    int pumps = 0;
    emu::RealClock clock(
        [&](emu::Machine&, TimeNs max_wait_ns) {
            // The first sleep lasts a whole second (the host was suspended).
            wall += pumps++ == 0 ? emu::NS_PER_SECOND : max_wait_ns;
        },
        emu::RealClock::Pace{emu::RealClock::LONGEST_WAIT_NS, 0}, [&] { return wall; });
    clock.idle(m, emu::PollKind::Input);
    EXPECT_EQ(m.now(), emu::RealClock::MAX_LAG_NS);  // the rest of the second is let go
    // From there on machine time follows the wall clock again, at that distance.
    const TimeNs before = m.now();
    wall += 10 * MS;
    clock.tick(m);
    EXPECT_EQ(m.now(), before + 10 * MS);
}

// A processor core on the real clock: `instructions` instructions, each costing `cost_ns` of
// machine time and `host_ns` of the host's (the wall clock moves by that and by the host's waits).
struct CoreRun {
    TimeNs machine_ns;         // machine time at the end
    TimeNs wall_ns;            // the wall clock at the end
    TimeNs furthest_ahead_ns;  // machine time past the wall clock, after a tick
    bool keeping_up;           // at the end
};

CoreRun run_core(bool by_cost, uint64_t instructions, TimeNs cost_ns, TimeNs host_ns) {
    emu::Machine m{emu::MachineSettings{}};
    TimeNs wall = 0;
    emu::RealClock::Pace pace{emu::RealClock::LONGEST_WAIT_NS, 0};
    pace.by_cost = by_cost;
    auto clock = std::make_unique<emu::RealClock>(
        [&](emu::Machine&, TimeNs max_wait_ns) { wall += max_wait_ns; }, pace, [&] { return wall; });
    const emu::RealClock& real = *clock;
    m.set_clock_policy(std::move(clock));
    CoreRun r{0, 0, 0, true};
    constexpr uint64_t BATCH = 4096;  // as the core charges its instructions
    for (uint64_t done = 0; done < instructions; done += BATCH) {
        wall += TimeNs(BATCH) * host_ns;
        m.advance(TimeNs(BATCH) * cost_ns);
        r.furthest_ahead_ns = std::max(r.furthest_ahead_ns, m.now() - wall);
    }
    r.machine_ns = m.now();
    r.wall_ns = wall;
    r.keeping_up = real.keeping_up();
    return r;
}

TEST(RealClock, PacedByCostMachineTimeIsTheInstructionsCostWhateverTheHostsSpeed) {
    constexpr uint64_t N = 26'624'000;  // 6500 batches
    struct Case {
        const char* what;
        bool by_cost;
        TimeNs cost_ns, host_ns;
        TimeNs machine_ns;  // at the end, within a batch's cost
        bool keeping_up;
    };
    const Case cases[] = {
        // The tight loop of 26 M instructions at 4 ns is 106 ms of machine time, two timer ticks,
        // even on a host that needs 30 ns for each and so falls behind the wall clock.
        {"a slow host: behind the wall clock, and said so", true, 4, 30, TimeNs(N) * 4, false},
        // At 500 ns the host is far faster than the instructions' cost: it waits for the wall clock.
        {"a fast host: waits for the wall clock", true, 500, 30, TimeNs(N) * 500, true},
        // The host build's way: the wall clock moves machine time (its computing is free).
        {"not paced by cost: machine time follows the wall clock", false, 4, 30, TimeNs(N) * 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CoreRun r = run_core(c.by_cost, N, c.cost_ns, c.host_ns);
        EXPECT_NEAR(double(r.machine_ns), double(c.machine_ns),
                    double(4096 * std::max(c.cost_ns, c.host_ns)));
        EXPECT_EQ(r.keeping_up, c.keeping_up);
        if (c.by_cost && c.keeping_up) {
            // Never more than the slack and a batch ahead of the wall clock, and level at the end.
            EXPECT_LE(r.furthest_ahead_ns, emu::RealClock::PACE_SLACK_NS + 4096 * c.cost_ns);
            EXPECT_NEAR(double(r.wall_ns), double(r.machine_ns),
                        double(emu::RealClock::PACE_SLACK_NS + 4096 * c.cost_ns));
        }
    }
}

}  // namespace
