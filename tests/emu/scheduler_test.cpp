// Quiet due times: a real-time host sleeps past them, and they still run in their turn.
#include "emu/scheduler.h"

#include <gtest/gtest.h>

#include <string>

#include "emu/machine.h"
#include "emu/system_timer.h"

namespace {

TEST(SchedulerTest, AQuietTimerIsNoWakeButRunsInItsTurn) {
    emu::Scheduler s;
    std::string order;
    emu::Timer quiet(s, "quiet", [&] { order += 'q'; });
    emu::Timer loud(s, "loud", [&] { order += 'l'; });
    EXPECT_EQ(s.next_wake(), emu::NEVER);
    quiet.schedule_quietly(100, 500);
    EXPECT_EQ(s.next_due(), 100);
    EXPECT_EQ(s.next_wake(), 500);  // nothing to wake for before its next event that matters
    loud.schedule_at(300);
    EXPECT_EQ(s.next_wake(), 300);
    s.advance_to(300);
    EXPECT_EQ(order, "ql");  // the quiet one ran first, in its turn
    EXPECT_EQ(s.next_wake(), emu::NEVER);
    quiet.schedule_quietly(400, 500);
    quiet.schedule_at(450);  // a plain schedule is a wake again
    EXPECT_EQ(s.next_wake(), 450);
}

TEST(SchedulerTest, TheHostWakesForTheSystemTimersRisingEdgesOnly) {
    emu::Machine m{emu::MachineSettings{}};
    const emu::TimeNs tick = emu::clock_periods_ns(emu::BIOS_TICK_DIVISOR, emu::PIT_CLOCK_HZ);
    const emu::TimeNs half = emu::clock_periods_ns(emu::BIOS_TICK_DIVISOR / 2, emu::PIT_CLOCK_HZ);
    EXPECT_EQ(m.scheduler.next_wake(), tick);
    m.scheduler.advance_to(tick);                    // IRQ 0 rises
    EXPECT_EQ(m.scheduler.next_due(), tick + half);  // the falling edge, still on the time line
    EXPECT_EQ(m.scheduler.next_wake(), 2 * tick);
}

}  // namespace
