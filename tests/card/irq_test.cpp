// The interrupt hook and the block handler on a machine: vectors taken over and given back, and what
// the handler does with the card's block interrupts, nested ones and interrupts that are not the card's.
#include <gtest/gtest.h>

#include "card/layer.h"
#include "emu/bios/bios.h"
#include "support/card_rig.h"

namespace {

using test::CardRig;
using test::CardRigSettings;
using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

// The expected values follow from the line number: table_address is vector times 4, and mask_bit
// is 1 shifted left by the line's low three bits. IRQ 10 has vector 72h, so its entry lies at
// 1C8h, and its bit is 1 << 2 = 04h on the slave.
struct LineCase {
    uint16_t asked;
    uint8_t irq;
    uint8_t vector;
    uint16_t table_address;
    uint8_t mask_bit;
};

class SelectLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SelectLine, InstallsTheHandlerOnTheLinesVector) {
    const LineCase c = GetParam();
    CardRig rig;
    const pc::FarPtr bios = rig.vector(c.vector);
    EXPECT_EQ(irq_vector_address(c.irq), pc::far_ptr(0, c.table_address));
    EXPECT_EQ(irq_select(c.asked), 0);
    EXPECT_EQ(rig.vector(c.vector), rig.handler());
    EXPECT_EQ(layer.saved_vector, bios);
    EXPECT_EQ(layer.irq, c.irq);
    EXPECT_EQ(layer.pic_mask_bit, c.mask_bit);
    EXPECT_TRUE(rig.trace.ports.empty()) << "masking the line is not the hook's business";
    EXPECT_TRUE(rig.m.interrupts_enabled());
}

INSTANTIATE_TEST_SUITE_P(ValidLines, SelectLine,
                         ::testing::Values(LineCase{2, 2, 0x0A, 0x28, 0x04}, LineCase{3, 3, 0x0B, 0x2C, 0x08},
                                           LineCase{7, 7, 0x0F, 0x3C, 0x80},
                                           LineCase{10, 10, 0x72, 0x1C8, 0x04},
                                           LineCase{15, 15, 0x77, 0x1DC, 0x80},
                                           LineCase{0x17, 7, 0x0F, 0x3C, 0x80}));  // low four bits only

// Only the first refusal finds a handler installed and has to take it out; the later ones run with
// nothing hooked and must change nothing. The line and mask bit stay those of IRQ 7, the last line
// accepted.
TEST(Hook, ALineOutsideTheMaskIsRefusedWithTheHandlerRemoved) {
    CardRig rig;
    const pc::FarPtr bios_0f = rig.vector(0x0F);
    const pc::FarPtr bios_71 = rig.vector(0x71);
    ASSERT_EQ(irq_select(7), 0);
    for (uint16_t line : {uint16_t(9), uint16_t(0), uint16_t(1), uint16_t(6), uint16_t(8), uint16_t(13)}) {
        EXPECT_EQ(irq_select(line), 0xFFFF) << line;
        EXPECT_EQ(rig.vector(0x0F), bios_0f) << "the previous vector is back in place";
        EXPECT_TRUE(layer.saved_vector.is_null());
        EXPECT_EQ(layer.irq, 7);
        EXPECT_EQ(layer.pic_mask_bit, 0x80);
    }
    // INT 71h belongs to IRQ 9, the first line refused, so no handler may have been left there
    // either.
    EXPECT_EQ(rig.vector(0x71), bios_71);
}

// If the second selection saved the vector it found, saved_vector would point at the handler
// itself. Unhooking would then leave the handler installed, and an interrupt of another device,
// which the handler passes to saved_vector, would come straight back to it.
TEST(Hook, SelectingTheSameLineTwiceKeepsTheFirstOwner) {
    CardRig rig;
    const pc::FarPtr bios = rig.vector(0x0D);
    ASSERT_EQ(irq_select(5), 0);
    ASSERT_EQ(irq_select(5), 0);
    EXPECT_EQ(layer.saved_vector, bios);
    EXPECT_EQ(rig.vector(0x0D), rig.handler());
    irq_hook();  // already hooked: nothing changes
    EXPECT_EQ(layer.saved_vector, bios);
    irq_unhook();
    EXPECT_EQ(rig.vector(0x0D), bios);
    EXPECT_TRUE(layer.saved_vector.is_null());
    irq_unhook();  // nothing saved: nothing written
    EXPECT_EQ(rig.vector(0x0D), bios);
}

// There is one saved_vector for whichever line is hooked, so INT 0Fh has to be restored from it
// before the owner of INT 72h is stored there.
TEST(Hook, MovingToAnotherLineGivesTheOldVectorBack) {
    CardRig rig;
    const pc::FarPtr bios_0f = rig.vector(0x0F);
    const pc::FarPtr bios_72 = rig.vector(0x72);
    ASSERT_EQ(irq_select(7), 0);
    ASSERT_EQ(irq_select(10), 0);
    EXPECT_EQ(rig.vector(0x0F), bios_0f);
    EXPECT_EQ(rig.vector(0x72), rig.handler());
    EXPECT_EQ(layer.saved_vector, bios_72);
}

// A null pointer is therefore no way to remove a callback; pcm_open is what clears it.
TEST(Hook, ANullCallbackKeepsTheRegisteredOne) {
    CardRig rig;
    const pc::FarPtr callback = test::add_program_routine(rig.m, [] {});
    irq_set_callback(callback);
    irq_set_callback(pc::FarPtr{});
    EXPECT_EQ(layer.block_callback, callback);
}

// Playback running with the card on `irq` at `base`; the trace then holds what follows the start.
class BlockInterrupt : public ::testing::Test {
  protected:
    // The callback is registered after the rig is opened because pcm_open clears block_callback,
    // and before the start so that the first block already finds it. Clearing the trace last keeps
    // the writes of the start out of what the tests compare.
    void start(CardRigSettings s = {}) {
        // A card on the bus's IRQ 2 arrives as IRQ 9, which the POST leaves open and the BIOS
        // passes on to INT 0Ah.
        rig = std::make_unique<CardRig>(s);
        rig->open_for_demo();
        if (callback_body) irq_set_callback(test::add_program_routine(rig->m, callback_body));
        ASSERT_EQ(pcm_start_output(), 0);
        rig->trace.clear();
    }
    // n is the total since the start, not a number of further blocks: with two blocks counted,
    // wait_blocks(3) waits for one more.
    bool wait_blocks(uint16_t n) {
        return rig->run_until([n] { return layer.block_counter >= n; });
    }
    std::unique_ptr<CardRig> rig;
    std::function<void()> callback_body;
};

struct HandlerCase {
    uint16_t base;
    uint8_t bus_line;
    Writes first_block;  // the handler's writes for one block
};

class HandlerEnds : public BlockInterrupt, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(HandlerEnds, AcknowledgesTheCardThenEndsTheInterruptAtTheRightControllers) {
    const HandlerCase c = GetParam();
    CardRigSettings s = test::card_at(c.base);
    s.card.irq = c.bus_line;
    start(s);
    ASSERT_TRUE(wait_blocks(1));
    EXPECT_EQ(rig->trace.writes(), c.first_block);
    // Moves the default port by the card's base: 0B89h ^ 288h ^ 388h = 0A89h. The handler reads
    // the status once per block.
    EXPECT_EQ(rig->trace.reads_of(uint16_t(0x0B89 ^ c.base ^ 0x388)), 1u);
    EXPECT_FALSE(rig->m.pics.in_service(c.bus_line == 2 ? 9 : c.bus_line));
}

INSTANTIATE_TEST_SUITE_P(Lines, HandlerEnds,
                         ::testing::Values(HandlerCase{0x388, 7, {{0x0B89, 0x08}, {0x20, 0x20}}},
                                           HandlerCase{0x388, 2, {{0x0B89, 0x08}, {0x20, 0x20}}},
                                           HandlerCase{
                                               0x388, 10, {{0x0B89, 0x08}, {0xA0, 0x20}, {0x20, 0x20}}},
                                           HandlerCase{0x288, 7, {{0x0A89, 0x08}, {0x20, 0x20}}}));

// Block 1 is acknowledged and its interrupt ended before the callback runs, or block 2 could not
// interrupt on the same line. The nested interrupt is counted and returns without a call. Block 3
// is the next to get one, so three blocks make two calls.
TEST_F(BlockInterrupt, ABlockDuringTheCallbackIsCountedButGetsNoCallback) {
    int calls = 0;
    bool interrupts_on = false;
    uint8_t nesting_inside = 0;
    uint16_t counted_inside = 0;
    int calls_inside = 0;
    callback_body = [&] {
        ++calls;
        // Only the first call waits and records; the call for block 3 just adds to the count.
        if (calls != 1) return;
        interrupts_on = rig->m.interrupts_enabled();
        nesting_inside = handler_nesting;
        wait_blocks(2);  // the next block ends while this callback still runs
        counted_inside = layer.block_counter;
        calls_inside = calls;
    };
    start();
    ASSERT_TRUE(wait_blocks(2));
    EXPECT_EQ(counted_inside, 2);
    EXPECT_EQ(calls_inside, 1) << "never entered twice at once";
    EXPECT_TRUE(interrupts_on);
    // handler_nesting rests at FFh and reads 0 while one handler is active, so 0 here shows that
    // the callback runs within the handler, not after it.
    EXPECT_EQ(nesting_inside, 0);
    EXPECT_EQ(handler_nesting, 0xFF);
    EXPECT_EQ(calls, 1) << "the missed callback is not made up";
    ASSERT_TRUE(wait_blocks(3));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rig->trace.writes_to(0x0B89).size(), 3u) << "every block acknowledged";
}

TEST_F(BlockInterrupt, WithoutACallbackBlocksAreAcknowledgedAndCountedOnly) {
    start();
    ASSERT_TRUE(wait_blocks(3));
    EXPECT_TRUE(rig->trace.far_calls.empty());
    EXPECT_EQ(rig->trace.writes_to(0x0B89).size(), 3u);
    EXPECT_EQ(rig->trace.writes_to(0x20).size(), 3u);
}

TEST_F(BlockInterrupt, TheCallbackRunsWithTheProgramsDataSegment) {
    pc::Regs seen;
    callback_body = nullptr;
    start();
    // Added directly rather than through callback_body, because that body gets no registers and DS
    // is what has to be seen.
    const pc::FarPtr callback = rig->m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG,
                                                   "callback", [&](pc::Regs& r) { seen = r; });
    irq_set_callback(callback);
    ASSERT_TRUE(wait_blocks(1));
    EXPECT_EQ(seen.ds, emu::layout::PROGRAM_DATA_SEG);
    EXPECT_EQ(rig->trace.far_calls, std::vector<pc::FarPtr>{callback});
}

TEST(Handler, AnInterruptThatIsNotTheCardsGoesToThePreviousOwner) {
    CardRig rig;
    card_init();
    pcm_open();
    const pc::FarPtr bios = layer.saved_vector;
    ASSERT_FALSE(bios.is_null());
    // pcm_open leaves the line masked, and an interrupt on a masked line would not reach the
    // handler.
    irq_unmask_line();
    rig.trace.clear();
    rig.m.raise_irq(7, true);  // some other device on the line
    (void)pc::inb(0x80);
    rig.m.raise_irq(7, false);
    EXPECT_EQ(rig.trace.far_calls, std::vector<pc::FarPtr>{bios});
    EXPECT_EQ(layer.block_counter, 0);
    EXPECT_TRUE(rig.trace.writes_to(0x0B89).empty()) << "nothing acknowledged";
    EXPECT_TRUE(rig.trace.writes_to(0x20).empty()) << "the owner ends it, not the handler";
    EXPECT_EQ(rig.m.memory.read8(emu::bda::INTR_FLAG), 0x80) << "the BIOS's handler saw it";
    EXPECT_FALSE(rig.m.pics.in_service(7));
}

TEST(Handler, CloseGivesTheVectorBack) {
    CardRig rig;
    const pc::FarPtr bios = rig.vector(0x0F);
    card_init();
    pcm_open();
    EXPECT_EQ(rig.vector(0x0F), rig.handler());
    EXPECT_EQ(pcm_close(), 0);
    EXPECT_EQ(rig.vector(0x0F), bios);
    EXPECT_TRUE(layer.saved_vector.is_null());
}

}  // namespace
