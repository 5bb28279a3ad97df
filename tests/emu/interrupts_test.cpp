// Hardware interrupt delivery at seam calls: the interrupt flag, the 8259 pair's masks, priorities,
// nesting, end of interrupt and the cascade.
#include <functional>
#include <vector>

#include "support/machine_fixture.h"

namespace {

class InterruptTest : public test::MachineTest {
  protected:
    explicit InterruptTest(emu::MachineSettings s = test::virtual_settings()) : MachineTest(s) {}
    // Installs a routine on the vector of `irq` that logs its entry (and optionally more).
    void hook(int irq, std::function<void()> body = nullptr) {
        const uint8_t n = uint8_t(irq < 8 ? 0x08 + irq : 0x68 + irq);
        m.set_vector(n, m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG, "test handler",
                                      [this, irq, body](pc::Regs&) {
                                          m.raise_irq(irq, false);  // the device is serviced
                                          log.push_back(irq);
                                          in_if.push_back(m.interrupts_enabled());
                                          if (body) body();
                                      }));
    }
    void unmask(int irq) {
        if (irq < 8)
            m.io.write(0x21, uint8_t(m.io.read(0x21) & ~(1 << irq)));
        else
            m.io.write(0xA1, uint8_t(m.io.read(0xA1) & ~(1 << (irq - 8))));
    }
    // A device requests: its line goes high and stays high until the handler services it (an
    // 8259 forgets an edge-triggered request whose line drops before the acknowledge).
    void pulse(int irq) {
        m.raise_irq(irq, false);
        m.raise_irq(irq, true);
    }
    void eoi(int irq) {
        if (irq >= 8) m.io.write(0xA0, 0x20);
        m.io.write(0x20, 0x20);
    }
    std::vector<int> log;
    std::vector<bool> in_if;
};

// What a forgotten end of interrupt does to the 8259s, seen with the machine's rule checks as
// warnings (strict, the first return without EOI stops the run).
class LenientInterruptTest : public InterruptTest {
  protected:
    static emu::MachineSettings lenient() {
        emu::MachineSettings s = test::virtual_settings();
        s.strict = false;
        return s;
    }
    LenientInterruptTest() : InterruptTest(lenient()) {}
};

TEST_F(InterruptTest, DeliveredAtTheNextSeamCallOnlyWhileIfIsSet) {
    hook(3, [this] { eoi(3); });
    unmask(3);
    pc::cli();
    pulse(3);
    (void)pc::inb(0x80);
    EXPECT_TRUE(log.empty()) << "IF clear: the request waits";
    pc::sti();
    ASSERT_EQ(log, std::vector<int>{3});
    EXPECT_FALSE(in_if[0]) << "the routine starts with IF clear";
    EXPECT_TRUE(m.interrupts_enabled()) << "the flags come back on return";
}

// A request that comes while IF is set is taken at the next memory access too, once the access
// has been done (the routine sees what a store wrote) and its time has passed: each kind of access.
TEST_F(InterruptTest, DeliveredAtEachKindOfMemoryAccessAfterTheAccess) {
    const pc::FarPtr at = pc::far_ptr(0x2000, 0x0010);
    struct Access {
        const char* what;
        std::function<void()> run;
        uint16_t word_after;  // the word at `at` as the routine sees it
    };
    const std::vector<Access> accesses = {
        {"peekb", [&] { (void)pc::peekb(at); }, 0x0000},
        {"peekw", [&] { (void)pc::peekw(at); }, 0x0000},
        {"pokeb", [&] { pc::pokeb(at, 0x5A); }, 0x005A},
        {"pokew", [&] { pc::pokew(at, 0xBEEF); }, 0xBEEF},
    };
    uint16_t seen = 0;
    emu::TimeNs seen_at = 0;
    hook(3, [&] {
        seen = m.memory.read16(pc::linear(at));
        seen_at = m.now();
        eoi(3);
    });
    unmask(3);
    for (const Access& a : accesses) {
        SCOPED_TRACE(a.what);
        m.memory.write16(pc::linear(at), 0);
        log.clear();
        (void)pc::peekb(at);  // nothing pending: no routine runs
        EXPECT_TRUE(log.empty());
        pulse(3);
        const emu::TimeNs before = m.now();
        a.run();
        ASSERT_EQ(log, std::vector<int>{3});
        EXPECT_EQ(seen, a.word_after);
        EXPECT_EQ(seen_at, before + m.settings().memory_cost_ns + m.settings().interrupt_entry_ns);
    }
}

// A level-triggered line that stays high is taken again as soon as its routine ends it, as on a PC,
// and each time later by the processor's entry into the interrupt: time goes on, so the timers and
// the host's turns keep coming however long the line stays high.
TEST_F(InterruptTest, ALineHeldHighInLevelModeIsTakenAgainEachTimeLater) {
    // The master reprogrammed as the BIOS has it, but level-triggered.
    for (const auto& [port, value] : {std::pair{0x20, 0x19}, {0x21, 0x08}, {0x21, 0x04}, {0x21, 0x01}})
        m.io.write(uint16_t(port), uint8_t(value));
    std::vector<emu::TimeNs> entered;
    const uint8_t n = 0x08 + 3;
    m.set_vector(n, m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG, "test level handler",
                                  [&](pc::Regs&) {
                                      entered.push_back(m.now());
                                      if (entered.size() == 5) m.raise_irq(3, false);  // serviced at last
                                      m.io.write(0x20, 0x20);
                                  }));
    m.io.write(0x21, 0xF7);  // only line 3
    m.raise_irq(3, true);    // and it stays high
    const emu::TimeNs before = m.now();
    (void)pc::inb(0x80);
    ASSERT_EQ(entered.size(), 5u);
    EXPECT_EQ(entered[0], before + m.settings().io_cost_ns + m.settings().interrupt_entry_ns);
    for (size_t i = 1; i < entered.size(); ++i)
        EXPECT_EQ(entered[i] - entered[i - 1], m.settings().interrupt_entry_ns) << i;
}

TEST_F(InterruptTest, MaskedLineIsHeldUntilUnmasked) {
    hook(5, [this] { eoi(5); });
    pulse(5);
    (void)pc::inb(0x80);
    EXPECT_TRUE(log.empty());
    unmask(5);
    (void)pc::inb(0x80);
    EXPECT_EQ(log, std::vector<int>{5});
}

TEST_F(LenientInterruptTest, WithoutEndOfInterruptTheLineAndLowerOnesStayBlocked) {
    hook(3);  // never sends EOI
    hook(4, [this] { eoi(4); });
    unmask(3);
    unmask(4);
    pulse(3);
    (void)pc::inb(0x80);
    pulse(3);
    pulse(4);
    (void)pc::inb(0x80);
    EXPECT_EQ(log, std::vector<int>{3}) << "IRQ 3 in service blocks IRQ 3 and the lower-priority IRQ 4";
    EXPECT_TRUE(m.pics.in_service(3));
    eoi(3);
    (void)pc::inb(0x80);
    EXPECT_EQ(log, (std::vector<int>{3, 3})) << "after EOI the latched IRQ 3 comes first, and blocks again";
    eoi(3);
    (void)pc::inb(0x80);
    EXPECT_EQ(log, (std::vector<int>{3, 3, 4}));
}

TEST_F(InterruptTest, HigherPriorityNestsWhenTheHandlerEnablesInterrupts) {
    hook(5, [this] {
        pulse(3);
        pc::sti();  // IRQ 3 outranks 5, which is still in service, and comes inside
        log.push_back(-5);
        eoi(5);
    });
    hook(3, [this] { eoi(3); });
    unmask(3);
    unmask(5);
    pulse(5);
    (void)pc::inb(0x80);
    EXPECT_EQ(log, (std::vector<int>{5, 3, -5}));
}

TEST_F(LenientInterruptTest, SlaveLinesCascadeThroughIrq2AndNeedBothEnds) {
    hook(10);  // no EOI at all
    unmask(10);
    pulse(10);
    (void)pc::inb(0x80);
    ASSERT_EQ(log, std::vector<int>{10});
    EXPECT_TRUE(m.pics.in_service(10));
    EXPECT_TRUE(m.pics.in_service(2)) << "the master sees the slave on its IR2";
    pulse(11);
    unmask(11);
    (void)pc::inb(0x80);
    EXPECT_EQ(log.size(), 1u) << "nothing on the slave gets past the master's IR2 in service";
    hook(11, [this] { eoi(11); });
    eoi(10);
    (void)pc::inb(0x80);
    EXPECT_EQ(log, (std::vector<int>{10, 11}));
}

TEST_F(InterruptTest, BusLine2ArrivesAsIrq9AtTheIrq2VectorThroughTheBios) {
    // Software written for IRQ 2 hooks INT 0Ah and ends the interrupt at the master only; the
    // POST has left IRQ 9 open and the BIOS's INT 71h ends it at the slave first.
    EXPECT_EQ(m.io.read(0x21) & 0x04, 0) << "the cascade is open";
    EXPECT_EQ(m.io.read(0xA1), 0xFD) << "IRQ 9 open, the rest of the slave masked";
    int calls = 0;
    m.set_vector(0x0A, m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG, "IRQ 2 handler",
                                     [this, &calls](pc::Regs&) {
                                         ++calls;
                                         EXPECT_FALSE(m.pics.in_service(9))
                                             << "the BIOS ended it at the slave";
                                         EXPECT_TRUE(m.pics.in_service(2));
                                         m.raise_irq(9, false);
                                         m.io.write(0x20, 0x20);
                                     }));
    pulse(9);
    (void)pc::inb(0x80);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(m.pics.in_service(2));
    pulse(9);
    (void)pc::inb(0x80);
    EXPECT_EQ(calls, 2) << "and the next one comes the same way";
}

TEST_F(InterruptTest, BiosHandlesTheLinesNobodyHookedByMaskingThem) {
    unmask(7);
    pulse(7);
    (void)pc::inb(0x80);
    EXPECT_FALSE(m.pics.in_service(7)) << "the BIOS ended it";
    EXPECT_TRUE(m.io.read(0x21) & 0x80) << "and masked the line";
    EXPECT_EQ(m.memory.read8(emu::bda::INTR_FLAG), 0x80);
}

TEST_F(InterruptTest, TheBiosTickCountsAt18Point2HzOfMachineTime) {
    const uint32_t before = m.bios().tick_count();
    for (int i = 0; i < 10000; ++i) (void)pc::inb(0x80), m.step(1'000'000);
    EXPECT_EQ(m.bios().tick_count() - before, 182u) << "10 s is 182.06 ticks";
}

TEST_F(InterruptTest, ControlReachingAnAddressWithoutRoutineIsAFault) {
    pc::Regs r;
    EXPECT_THROW(pc::call_far(pc::far_ptr(0x1234, 0x5678), r), emu::MachineFault);
}

}  // namespace
