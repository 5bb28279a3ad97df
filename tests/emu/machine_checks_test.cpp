// The machine's checks of rules the real hardware and DOS would punish later: an interrupt routine
// that returns without ending its interrupt, and a program that ends with a vector still pointing
// into its own memory. (A DMA buffer across a page boundary is checked with the card's engine.)
#include <string>

#include "support/machine_fixture.h"

namespace {

class MachineCheckTest : public test::MachineTest {
  protected:
    explicit MachineCheckTest(emu::MachineSettings s = test::virtual_settings()) : MachineTest(s) {}

    static uint8_t vector_of(int irq) { return uint8_t(irq < 8 ? 0x08 + irq : 0x68 + irq); }
    void hook(int irq, std::function<void()> body) {
        m.set_vector(vector_of(irq), m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG,
                                                   "test handler", [this, irq, body](pc::Regs&) {
                                                       m.raise_irq(irq, false);
                                                       ++entries;
                                                       body();
                                                   }));
        if (irq < 8)
            m.io.write(0x21, uint8_t(m.io.read(0x21) & ~(1 << irq)));
        else
            m.io.write(0xA1, uint8_t(m.io.read(0xA1) & ~(1 << (irq - 8))));
    }
    void pulse(int irq) {
        m.raise_irq(irq, false);
        m.raise_irq(irq, true);
    }
    // Delivers what is pending and returns the fault's message, or "" when the rule held.
    std::string deliver() {
        try {
            (void)pc::inb(0x80);
        } catch (const emu::MachineFault& f) {
            return f.what();
        }
        return "";
    }
    static bool names_in_service_rule(const std::string& message, int irq) {
        return message.find("in-service bit set: IRQ " + std::to_string(irq) + " ") != std::string::npos;
    }
    int entries = 0;
};

TEST_F(MachineCheckTest, ARoutineReturningWithoutEndOfInterruptStopsTheRun) {
    hook(3, [] {});
    pulse(3);
    const std::string fault = deliver();
    EXPECT_TRUE(names_in_service_rule(fault, 3)) << fault;
}

TEST_F(MachineCheckTest, ASlaveLineNeedsTheEndAtBothControllers) {
    hook(10, [this] { m.io.write(0xA0, 0x20); });  // the slave only: the master's IR2 stays in service
    pulse(10);
    const std::string fault = deliver();
    EXPECT_TRUE(names_in_service_rule(fault, 10)) << fault;
}

TEST_F(MachineCheckTest, EndingItHereOrInThePreviousOwnerBothKeepTheRule) {
    hook(11, [this] {
        m.io.write(0xA0, 0x20);
        m.io.write(0x20, 0x20);
    });
    pulse(11);
    EXPECT_EQ(deliver(), "");
    const pc::FarPtr bios = m.vector(0x0D);  // IRQ 5's BIOS handler ends what it gets
    hook(5, [this, bios] {
        pc::Regs r;
        pc::call_int(bios, r);
    });
    pulse(5);
    EXPECT_EQ(deliver(), "");
    EXPECT_EQ(entries, 2);
}

TEST_F(MachineCheckTest, NestedActivationsAreJudgedEachAtItsOwnReturn) {
    // The card layer's handler shape: end the interrupt, enable interrupts, run the callback, during
    // which the same line comes again and nests.
    int depth = 0;
    hook(7, [this, &depth] {
        m.io.write(0x20, 0x20);
        if (++depth == 1) {
            pulse(7);
            pc::sti();
            pc::cli();
        }
    });
    pulse(7);
    EXPECT_EQ(deliver(), "");
    EXPECT_EQ(entries, 2) << "IRQ 7 nested inside itself after its EOI";

    // A lower line that forgets its EOI inside a higher one's window is caught at its own return.
    hook(6, [] {});
    hook(3, [this] {
        pulse(6);
        m.io.write(0x20, 0x20);
        pc::sti();  // 6 is below 3, so it waits for the EOI; then it nests and returns without one
        pc::cli();
    });
    pulse(3);
    const std::string fault = deliver();
    EXPECT_TRUE(names_in_service_rule(fault, 6)) << fault;
}

class LenientCheckTest : public MachineCheckTest {
  protected:
    static emu::MachineSettings lenient() {
        emu::MachineSettings s = test::virtual_settings();
        s.strict = false;
        return s;
    }
    LenientCheckTest() : MachineCheckTest(lenient()) {}
};

TEST_F(LenientCheckTest, NotStrictTheBrokenRuleIsAWarningAndTheRunGoesOn) {
    hook(3, [] {});
    pulse(3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(deliver(), "");
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(names_in_service_rule(warning, 3)) << warning;
    EXPECT_TRUE(m.pics.in_service(3)) << "the hardware stays as the routine left it";
}

void program_routine(pc::Regs&) {}

TEST_F(MachineCheckTest, AProgramEndingWithAVectorIntoItsImageStopsTheRun) {
    try {
        run([] {
            pc::Regs r;
            const pc::FarPtr mine = pc::code_address(program_routine);
            r.ax = 0x250F;  // set vector 0Fh (IRQ 7)
            r.ds = mine.seg;
            r.dx = mine.off;
            pc::int86(0x21, r);
            r.ax = 0x251C;
            pc::int86(0x21, r);
            pc::exit(0);
        });
        FAIL() << "the program ended with its vectors in place";
    } catch (const emu::MachineFault& f) {
        const std::string what = f.what();
        EXPECT_NE(what.find("interrupt vector still pointing into its own image: 0Fh, 1Ch"),
                  std::string::npos)
            << what;
    }
}

TEST_F(MachineCheckTest, AProgramThatGivesItsVectorsBackEndsNormally) {
    const auto end = run([] {
        pc::Regs r;
        r.ax = 0x350F;  // get vector 0Fh
        pc::int86(0x21, r);
        const pc::FarPtr previous = pc::far_ptr(r.es, r.bx);
        const pc::FarPtr mine = pc::code_address(program_routine);
        r.ax = 0x250F;
        r.ds = mine.seg;
        r.dx = mine.off;
        pc::int86(0x21, r);
        pc::signal(pc::SIGNAL_INTERRUPT, pc::signal_ignore());  // INT 23h into the program: DOS restores it
        r.ax = 0x250F;
        r.ds = previous.seg;
        r.dx = previous.off;
        pc::int86(0x21, r);
        pc::exit(3);
    });
    EXPECT_EQ(end.status, 3);
}

}  // namespace
