// The two ways into a program routine on the host build's seam, which SRND.COM's entry code
// (pc16/start.S, checked on a real processor by tests/dosbox/seam_check.cpp) must match: a far call
// hands the registers in and out, an interrupt gives the routine registers of its own and keeps the
// interrupted code's.
#include "support/machine_fixture.h"

namespace {

pc::Regs seen;

void recording_routine(pc::Regs& regs) {
    seen = regs;
    regs.ax = uint16_t(regs.ax + regs.bx);
    regs.si = 0x7777;
    regs.flags |= pc::FLAG_CARRY;
}

pc::Regs sample_regs() {
    pc::Regs r;
    r.ax = 0x1111;
    r.bx = 0x2222;
    r.cx = 0x3333;
    r.dx = 0x4444;
    r.si = 0x5555;
    r.di = 0x6666;
    r.es = 0x0123;
    return r;
}

class RoutineEntryTest : public test::MachineTest {};

TEST_F(RoutineEntryTest, AFarCalledRoutineGetsTheCallersRegistersAndGivesItsOwnBack) {
    const pc::FarPtr at = pc::code_address(recording_routine, pc::Entry::FarCall);
    pc::Regs r = sample_regs();
    pc::call_far(at, r);
    EXPECT_EQ(seen.ax, 0x1111);
    EXPECT_EQ(seen.di, 0x6666);
    EXPECT_EQ(seen.es, 0x0123);
    EXPECT_EQ(r.ax, 0x3333);
    EXPECT_EQ(r.si, 0x7777);
    EXPECT_TRUE(r.flags & pc::FLAG_CARRY);
}

TEST_F(RoutineEntryTest, AnInterruptRoutineGetsRegistersOfItsOwnAndTheInterruptedOnesAreKept) {
    const pc::FarPtr at = pc::code_address(recording_routine, pc::Entry::Interrupt);
    m.set_vector(0x60, at);
    for (const bool chained : {false, true}) {
        SCOPED_TRACE(chained ? "call_int, as a handler chains" : "INT 60h");
        seen = sample_regs();
        pc::Regs r = sample_regs();
        pc::sti();
        if (chained)
            pc::call_int(at, r);
        else
            pc::int86(0x60, r);
        EXPECT_EQ(seen.ax, 0);
        EXPECT_EQ(seen.bx, 0);
        EXPECT_EQ(seen.es, 0);
        EXPECT_EQ(seen.ds, 0);
        EXPECT_EQ(r.ax, 0x1111) << "what the routine left in its registers is dropped";
        EXPECT_EQ(r.si, 0x5555);
        EXPECT_TRUE(pc::flags() & pc::FLAG_INTERRUPT) << "IRET gives the interrupt flag back";
    }
}

TEST_F(RoutineEntryTest, EachWayInIsAnAddressOfItsOwnInOrderOfFirstUse) {
    // SRND.COM fills its routine slots in the same order, so both builds agree on the addresses.
    const pc::FarPtr as_interrupt = pc::code_address(recording_routine, pc::Entry::Interrupt);
    const pc::FarPtr as_far = pc::code_address(recording_routine, pc::Entry::FarCall);
    EXPECT_EQ(as_interrupt, pc::far_ptr(emu::layout::PROGRAM_CODE_SEG, 0x0010));
    EXPECT_EQ(as_far, pc::far_ptr(emu::layout::PROGRAM_CODE_SEG, 0x0020));
    EXPECT_EQ(pc::code_address(recording_routine, pc::Entry::Interrupt), as_interrupt);
    EXPECT_EQ(pc::code_address(recording_routine), as_far) << "a far call is the default";
}

}  // namespace
