// Every byte the program writes into the interrupt vector table through the seam reaches the trace
// as a vector change, however it is written, and no write above the table does.
#include <functional>
#include <string>
#include <vector>

#include "support/machine_fixture.h"

namespace {

// Keeps the vector changes in the order they arrive and drops the other events, so a test compares
// vector writes alone.
struct VectorLog : emu::TraceSink {
    struct Change {
        uint8_t n;
        uint16_t off, seg;
        // Lets whole lists be compared, so a missing, extra or reordered change fails as surely as
        // a wrong value.
        bool operator==(const Change&) const = default;
    };
    std::vector<Change> changes;
    void port_in(emu::TimeNs, uint16_t, uint8_t) override {}
    void port_out(emu::TimeNs, uint16_t, uint8_t) override {}
    void soft_int(emu::TimeNs, uint8_t, const pc::Regs&) override {}
    void far_call(emu::TimeNs, pc::FarPtr, const pc::Regs&) override {}
    void irq(emu::TimeNs, int) override {}
    void vector(emu::TimeNs, uint8_t n, pc::FarPtr value) override {
        changes.push_back({n, value.off, value.seg});
    }
    void exit(emu::TimeNs, int) override {}
};

class VectorTraceTest : public test::MachineTest {};

TEST_F(VectorTraceTest, EachWriteIntoTheTableIsTracedWithTheVectorAsItNowIs) {
    using Change = VectorLog::Change;
    struct Case {
        std::string name;
        std::function<void()> write;
        // One entry for each byte that lands in the table, lower address first, holding the whole
        // vector after that byte: BEEFh at 0180h gives offset 00EFh, then BEEFh.
        std::vector<Change> expected;
    };
    // Vectors 60h, 61h and FFh are cleared before each case; 60h lies at 0180h-0183h.
    const Case cases[] = {
        {"pokeb, a byte at a time",
         [] {
             // 0180h is the low byte of the vector's offset and 0183h the high byte of its
             // segment, so the second change still shows offset 0034h.
             pc::pokeb(pc::far_ptr(0, 0x0180), 0x34);
             pc::pokeb(pc::far_ptr(0, 0x0183), 0x12);
         },
         {{0x60, 0x0034, 0x0000}, {0x60, 0x0034, 0x1200}}},
        {"pokeb through a segment other than 0",
         [] { pc::pokeb(pc::far_ptr(0x0010, 0x0082), 0x77); },
         {{0x60, 0x0000, 0x0077}}},
        {"pokew, even",
         [] { pc::pokew(pc::far_ptr(0, 0x0180), 0xBEEF); },
         {{0x60, 0x00EF, 0x0000}, {0x60, 0xBEEF, 0x0000}}},
        {"pokew across two vectors",
         [] { pc::pokew(pc::far_ptr(0, 0x0183), 0x5AA5); },
         {{0x60, 0x0000, 0xA500}, {0x61, 0x005A, 0x0000}}},
        {"pokew across the table's end: only its low byte",
         [] { pc::pokew(pc::far_ptr(0, 0x03FF), 0x1122); },
         {{0xFF, 0x0000, 0x2200}}},
        {"above the table: nothing",
         [] {
             // The 256 vectors of four bytes end at 03FFh; 0040:0002 is linear 0402h, also past
             // them.
             pc::pokeb(pc::far_ptr(0, 0x0400), 0x01);
             pc::pokew(pc::far_ptr(0x0040, 0x0002), 0x0203);
         },
         {}},
    };
    VectorLog trace;
    m.trace = &trace;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.memory.write16(0x0180, 0);
        m.memory.write16(0x0182, 0);
        m.memory.write16(0x0184, 0);
        m.memory.write16(0x0186, 0);
        m.memory.write16(0x03FC, 0);
        m.memory.write16(0x03FE, 0);
        // Emptied after the zeroing and just before the write, so that only this case's changes
        // are compared.
        trace.changes.clear();
        c.write();
        EXPECT_EQ(trace.changes, c.expected);
    }
    // The sink is a local while the machine belongs to the fixture, so the pointer must not
    // outlive this body.
    m.trace = nullptr;
}

}  // namespace
