#include "app/ticks.h"

#include <gtest/gtest.h>

#include "emu/system_timer.h"
#include "support/program_fixture.h"

namespace {

using test::ProgramTest;

constexpr emu::TimeNs MS = 1'000'000;
constexpr emu::TimeNs TICK_NS = emu::clock_periods_ns(emu::BIOS_TICK_DIVISOR, emu::PIT_CLOCK_HZ);

class TicksTest : public ProgramTest {
  protected:
    void set_tick_count(uint32_t count) {
        pc::Regs r;
        r.ax = 0x0100;
        r.cx = uint16_t(count >> 16);
        r.dx = uint16_t(count);
        pc::int86(0x1A, r);
    }
};

TEST_F(TicksTest, TickChangedIsLastMinusNewAndZeroWhileTheCountStands) {
    uint16_t first = 0, same = 0xDEAD, moved = 0, kept = 0;
    run([&] {
        set_tick_count(0x00012345);
        first = app_tick_changed();
        m.step(TICK_NS);
        moved = app_tick_changed();
        kept = last_tick;
        same = app_tick_changed();
    });
    EXPECT_EQ(first, uint16_t(0 - 0x2345));  // from the freshly loaded 0
    EXPECT_EQ(same, 0);
    EXPECT_EQ(moved, 0xFFFF);  // the count went up by one: last minus new is -1
    EXPECT_EQ(kept, 0x2346);
}

TEST_F(TicksTest, WaitOfZeroReturnsAtOnce) {
    emu::TimeNs took = -1;
    run([&] {
        const emu::TimeNs start = m.now();
        app_wait_ticks(0);
        took = m.now() - start;
    });
    EXPECT_LT(took, 1 * MS);
}

// Wherever within a tick the wait starts, a wait of one returns at the next tick.
// The parameter base first: the machine is large, and a base placed after it is too far from the
// object's start for the sanitizer's type check.
class WaitOneTickTest : public ::testing::WithParamInterface<emu::TimeNs>, public TicksTest {};

TEST_P(WaitOneTickTest, ReturnsAtTheNextTick) {
    uint32_t before = 0, after = 0;
    emu::TimeNs start = 0, end = 0;
    run([&] {
        app_wait_ticks(1);  // now just after a tick
        m.step(GetParam());
        before = m.bios().tick_count();
        start = m.now();
        app_wait_ticks(1);
        end = m.now();
        after = m.bios().tick_count();
    });
    EXPECT_EQ(after, before + 1);
    EXPECT_LE(end - start, TICK_NS - GetParam() + 1 * MS);
    EXPECT_LE(end - start, 55 * MS);
}

INSTANTIATE_TEST_SUITE_P(PhasesWithinATick, WaitOneTickTest,
                         ::testing::Values(0, 1 * MS, 27 * MS, 54 * MS, TICK_NS - 100'000));

TEST_F(TicksTest, WaitCountsEveryTickAcrossTheLowWordWrap) {
    uint32_t before = 0, after = 0;
    run([&] {
        set_tick_count(0x0001FFFE);
        app_wait_ticks(1);
        before = m.bios().tick_count();
        app_wait_ticks(3);
        after = m.bios().tick_count();
    });
    EXPECT_EQ(before, 0x0001FFFFu);
    EXPECT_EQ(after, 0x00020002u);
}

}  // namespace
