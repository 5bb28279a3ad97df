// DOS memory blocks (function 48h/49h/4Ah) on the real chain of memory control blocks.
#include "support/machine_fixture.h"

namespace {

// Calls the machine's DOS through INT 21h and checks the segments, sizes and error codes that come
// back. Tests pass segments returned by allocations to later frees, so the order of calls decides
// each expected address. A second fixture repeats the limit check with less memory.
class DosMemoryTest : public test::MachineTest {
  protected:
    pc::Regs call(uint16_t ax, uint16_t bx = 0, uint16_t es = 0) {
        pc::Regs r;
        r.ax = ax;
        r.bx = bx;
        r.es = es;
        pc::int86(0x21, r);
        return r;
    }
};

TEST_F(DosMemoryTest, AllocatesFromTheArenaAndRefusesWithTheLargestFreeBlock) {
    const uint16_t free_paragraphs = m.dos().memory_arena().largest_free_paragraphs();
    // 1 KiB is 64 paragraphs; the one taken off holds the free block's own control block.
    EXPECT_EQ(free_paragraphs, 640 * 64 - emu::layout::ARENA_SEG - 1);

    const pc::Regs a = call(0x4800, 8193);  // 131072 bytes as (count / 16) + 1 paragraphs
    ASSERT_FALSE(a.flags & pc::FLAG_CARRY);
    EXPECT_EQ(a.ax, emu::layout::ARENA_SEG + 1);
    const pc::Regs b = call(0x4800, 1025);
    ASSERT_FALSE(b.flags & pc::FLAG_CARRY);
    EXPECT_EQ(b.ax, a.ax + 8193 + 1) << "the next block follows with its own control block";

    const pc::Regs refused = call(0x4800, 0xFFFF);
    EXPECT_TRUE(refused.flags & pc::FLAG_CARRY);
    EXPECT_EQ(refused.ax, 8);
    // Each block costs its size plus one paragraph of control block: 8193 + 1 and 1025 + 1.
    EXPECT_EQ(refused.bx, free_paragraphs - 8194 - 1026);
}

TEST_F(DosMemoryTest, FreedBlocksAreMergedAndGivenOutAgain) {
    const pc::Regs a = call(0x4800, 100);
    const pc::Regs b = call(0x4800, 100);
    (void)call(0x4800, 100);
    EXPECT_FALSE(call(0x4900, 0, a.ax).flags & pc::FLAG_CARRY);
    EXPECT_FALSE(call(0x4900, 0, b.ax).flags & pc::FLAG_CARRY);
    // 100 + 100 paragraphs, plus b's control block, which merging frees.
    const pc::Regs c = call(0x4800, 201);  // fits only in a and b merged
    ASSERT_FALSE(c.flags & pc::FLAG_CARRY);
    // Memory past the third block could also satisfy the request, so the address is what proves
    // the merge.
    EXPECT_EQ(c.ax, a.ax);
}

TEST_F(DosMemoryTest, FreeingSomethingThatIsNoBlockIsRefused) {
    const pc::Regs r = call(0x4900, 0, 0x9000);
    EXPECT_TRUE(r.flags & pc::FLAG_CARRY);
    EXPECT_EQ(r.ax, 9);
}

class SmallMemoryTest : public test::MachineTest {
  protected:
    static emu::MachineSettings small() {
        auto s = test::virtual_settings();
        s.memory_kib = 128;
        return s;
    }
    SmallMemoryTest() : MachineTest(small()) {}
};

TEST_F(SmallMemoryTest, TheConventionalMemorySizeBoundsTheArena) {
    pc::Regs r;
    r.ax = 0x4800;
    r.bx = 8193;
    pc::int86(0x21, r);
    EXPECT_TRUE(r.flags & pc::FLAG_CARRY);
    // 128 KiB is 8192 paragraphs in all, so 8193 cannot fit.
    EXPECT_EQ(r.bx, 128 * 64 - emu::layout::ARENA_SEG - 1);
}

}  // namespace
