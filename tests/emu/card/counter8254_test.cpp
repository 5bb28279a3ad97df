// One counter of the card's 8254-style timer, counted in its input clocks.
#include "emu/card/counter8254.h"

#include <gtest/gtest.h>

namespace {

// Each test drives one counter through register writes and then checks it by advancing input
// clocks, where clock(n) returns the edges that fell within those n clocks. This helper sets the
// gate before the control word and writes the count low byte first, so it suits only control words
// with both access bits (30h) set.
emu::Counter8254 loaded(uint8_t control, uint16_t count, bool gate = true) {
    emu::Counter8254 c;
    c.set_gate(gate);
    c.control(control);
    c.write(uint8_t(count));
    c.write(uint8_t(count >> 8));
    return c;
}

TEST(Counter8254, RateGeneratorAndSquareWaveGiveAnEdgeEveryNClocks) {
    // Bit 0 of the control word selects BCD, so 1024h under 75h means 1024 clocks. A count of zero
    // stands for the largest one: 65536 in binary, 10000 in BCD.
    struct Case {
        uint8_t control;
        uint16_t count;
        uint32_t period;
    };
    // (Modes 6 and 7 are modes 2 and 3: 7Ch, 3Eh.)
    const Case cases[] = {{0x74, 512, 512},     {0x36, 54, 54},        {0x34, 0, 65536}, {0x7C, 300, 300},
                          {0x75, 0x1024, 1024}, {0x35, 0x0000, 10000}, {0x74, 1, 1},     {0x3E, 40, 40}};
    for (const Case& k : cases) {
        emu::Counter8254 c = loaded(k.control, k.count);
        ASSERT_TRUE(c.counting()) << int(k.control);
        EXPECT_EQ(c.clocks_to_edge(), k.period);
        // Stopping one clock short and then adding one pins the edge to exactly clock N.
        EXPECT_EQ(c.clock(k.period - 1), 0u);
        EXPECT_EQ(c.clock(1), 1u) << "the first edge N clocks after the count";
        // Ten periods in a single call must report ten edges and end on a period boundary, so the
        // next edge is again a full period away.
        EXPECT_EQ(c.clock(uint64_t(k.period) * 10), 10u);
        EXPECT_EQ(c.clocks_to_edge(), k.period);
    }
}

TEST(Counter8254, ControlWordStopsTheCounterUntilTheWholeCountIsWritten) {
    emu::Counter8254 c = loaded(0x74, 100);
    c.clock(30);
    c.control(0x74);
    EXPECT_FALSE(c.counting());
    EXPECT_EQ(c.clock(1000), 0u);
    c.write(10);
    EXPECT_FALSE(c.counting()) << "low byte only";
    c.write(0);
    ASSERT_TRUE(c.counting());
    EXPECT_EQ(c.clocks_to_edge(), 10u);
    c.control(0x40);  // a latch command for this counter: nothing to latch, nothing changes
    EXPECT_TRUE(c.counting());
    EXPECT_EQ(c.clocks_to_edge(), 10u);
}

TEST(Counter8254, ANewCountForARunningRateGeneratorWaitsForTheEndOfThePeriod) {
    emu::Counter8254 c = loaded(0x74, 100);
    c.clock(40);
    c.write(20);
    c.write(0);
    EXPECT_EQ(c.clocks_to_edge(), 60u);
    EXPECT_EQ(c.period_after_edge(), 20u);
    // The old period's last 60 clocks give one edge and three periods of 20 give three more.
    EXPECT_EQ(c.clock(60 + 20 * 3), 4u);
    EXPECT_EQ(c.period(), 20u);
}

TEST(Counter8254, TheGateHoldsModes2And3AndItsRiseStartsAFullPeriod) {
    emu::Counter8254 c = loaded(0x36, 54);
    c.clock(50);
    c.set_gate(false);
    EXPECT_FALSE(c.counting());
    EXPECT_EQ(c.clock(500), 0u);
    c.set_gate(true);
    // Resuming would have left 54 - 50 = 4 clocks.
    EXPECT_EQ(c.clocks_to_edge(), 54u) << "reloaded, not resumed";

    emu::Counter8254 late = loaded(0x74, 8, false);
    EXPECT_FALSE(late.counting()) << "a count written under a low gate waits for it";
    late.set_gate(true);
    EXPECT_EQ(late.clocks_to_edge(), 8u);
}

TEST(Counter8254, OneShotModesGiveASingleEdge) {
    emu::Counter8254 terminal = loaded(0x70, 5);  // mode 0
    EXPECT_EQ(terminal.clock(100), 1u);
    EXPECT_FALSE(terminal.counting());

    emu::Counter8254 triggered = loaded(0x72, 5);  // mode 1 waits for a gate rise
    EXPECT_FALSE(triggered.counting());
    // The gate was already high when the control word arrived, so it must fall first to produce a
    // rise.
    triggered.set_gate(false);
    triggered.set_gate(true);
    EXPECT_EQ(triggered.clock(4), 0u);
    EXPECT_EQ(triggered.clock(100), 1u);
    triggered.set_gate(false);
    triggered.set_gate(true);
    EXPECT_EQ(triggered.clock(5), 1u) << "each rise triggers it again";
}

TEST(Counter8254, AModeZeroCountStopsAtItsFirstByteAndStartsAgainWithTheSecond) {
    emu::Counter8254 c = loaded(0x70, 100);
    c.clock(30);
    c.write(0x50);
    EXPECT_FALSE(c.counting()) << "the first byte of a new count stops mode 0";
    EXPECT_EQ(c.clock(1000), 0u);
    c.write(0x00);
    ASSERT_TRUE(c.counting());
    // The 70 clocks left of the old count are dropped; 50h is 80 clocks from the second byte.
    EXPECT_EQ(c.clocks_to_edge(), 0x50u);
    EXPECT_EQ(c.clock(0x50), 1u);
}

TEST(Counter8254, OneByteAccessModesAndAModeZeroGateThatHoldsTheCount) {
    // These counters are set up by hand because one byte completes their count, while loaded()
    // writes two.
    emu::Counter8254 low;
    low.set_gate(true);
    low.control(0x54);  // counter 1, low byte only, mode 2
    low.write(100);
    EXPECT_EQ(low.clocks_to_edge(), 100u);
    emu::Counter8254 high;
    high.set_gate(true);
    high.control(0x64);  // high byte only
    // As the high byte, 2 makes the count 0200h.
    high.write(2);
    EXPECT_EQ(high.clocks_to_edge(), 512u);

    // Mode 0: a low gate holds the count, its rise goes on from there (no new period).
    emu::Counter8254 c = loaded(0x70, 100);
    c.clock(30);
    c.set_gate(false);
    EXPECT_EQ(c.clock(50), 0u);
    c.set_gate(true);
    // 100 - 30 = 70: the 50 clocks under the low gate do not count.
    EXPECT_EQ(c.clocks_to_edge(), 70u);
}

}  // namespace
