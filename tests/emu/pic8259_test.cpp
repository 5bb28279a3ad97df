// The 8259A pair from its data sheet: each case is a sequence of port writes and request lines in,
// and the reads, INT output and INTA deliveries that must come out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/io_bus.h"
#include "emu/pic_pair.h"

namespace {

// Plays scripted bus traffic against an emulated 8259 pair and compares what comes back. Small
// builder functions make the steps, two initialisation sequences program the chips, and a case
// joins such a sequence to the steps under test. The runner carries them out in order on one pair
// of chips, so a step sees the state left by those before it: reads, polls and acknowledges are
// part of the script, not mere observations. The tests are tables of these cases, grouped by
// controller feature.
struct Step {
    enum Kind { Out, In, Irq, Intr, Ack } kind;
    int a;      // Out/In: port; Irq: IRQ 0-15; Intr: expected INT; Ack: expected vector
    int b = 0;  // Out: value; In: expected value; Irq: level; Ack: expected IRQ (-1 spurious)
};
Step out(int port, int value) {
    return {Step::Out, port, value};
}
Step in(int port, int expect) {
    return {Step::In, port, expect};
}
// Without a level the line is raised. It stays high until a step lowers it, which matters for edge
// triggering: a second raise alone is no new edge.
Step irq(int line, bool level = true) {
    return {Step::Irq, line, level};
}
// The expectation travels in `a` as 0 or 1, and `b` keeps its default.
Step intr(bool expect) {
    return {Step::Intr, expect};
}
// The vector is the chip's base plus the level, so IRQ 3 on the master gives 08h + 3 = 0Bh and IRQ
// 10 on the slave gives 70h + 2 = 72h. A spurious answer has line -1.
Step ack(int vector, int line) {
    return {Step::Ack, vector, line};
}

// The AT's programming of both chips (edge, cascade on IR2, 8086 mode), with `icw4` for each and
// every line unmasked.
std::vector<Step> at_init(int master_icw4 = 0x01, int slave_icw4 = 0x01, int icw1 = 0x11) {
    // The order is fixed by the chip: after ICW1 at the even port, the odd port takes ICW2 (vector
    // base), ICW3 (cascade) and ICW4 in turn, and only then the mask. The master's ICW3 is a bit
    // map, 04h for IR2, while the slave's is its number, 2.
    return {out(0x20, icw1), out(0x21, 0x08), out(0x21, 0x04),       out(0x21, master_icw4), out(0xA0, icw1),
            out(0xA1, 0x70), out(0xA1, 0x02), out(0xA1, slave_icw4), out(0x21, 0x00),        out(0xA1, 0x00)};
}
// The master alone (single mode, ICW4 given), vectors 08h-0Fh, unmasked.
std::vector<Step> single_init(int icw1 = 0x13, int icw4 = 0x01) {
    // 13h is the initialisation bit 10h, single mode 02h and "ICW4 follows" 01h. Single mode has
    // no ICW3, so the byte after the vector base is already ICW4 or the mask.
    std::vector<Step> s = {out(0x20, icw1), out(0x21, 0x08)};
    // With bit 0 of ICW1 clear the chip expects no ICW4 and would take this byte as the mask.
    if (icw1 & 0x01) s.push_back(out(0x21, icw4));
    s.push_back(out(0x21, 0x00));
    return s;
}

// `init` is kept apart from `steps` so that failures are numbered from the first step under test.
// It need not program the chips: some cases only raise a line there, to have it high before ICW1
// arrives.
struct Case {
    std::string name;
    std::vector<Step> init;
    std::vector<Step> steps;
};

// Bus and chips are built anew for each case, so no mask, mode or request carries over and cases
// can be reordered freely.
void run(const Case& c) {
    SCOPED_TRACE(c.name);
    emu::IoBus bus;
    emu::PicPair pics;
    pics.reset();
    pics.install(bus);
    std::vector<Step> all = c.init;
    all.insert(all.end(), c.steps.begin(), c.steps.end());
    for (size_t i = 0; i < all.size(); ++i) {
        const Step& s = all[i];
        // Subtracting the length of `init` makes step 0 the first entry of `steps`.
        SCOPED_TRACE("step " + std::to_string(i - c.init.size()));
        switch (s.kind) {
            case Step::Out:
                bus.write(uint16_t(s.a), uint8_t(s.b));
                break;
            case Step::In:
                // The read happens once per step, since it can change the chip: after a poll
                // command it acknowledges a request. The cast makes a failure print a number
                // instead of a character.
                EXPECT_EQ(int(bus.read(uint16_t(s.a))), s.b) << "port " << std::hex << s.a;
                break;
            case Step::Irq:
                pics.set_irq(s.a, s.b != 0);
                break;
            case Step::Intr:
                EXPECT_EQ(pics.intr(), s.a != 0);
                break;
            case Step::Ack: {
                // -2 is neither an IRQ nor the -1 of a spurious answer, so an acknowledge that
                // leaves `line` unset fails the check below.
                int line = -2;
                EXPECT_EQ(int(pics.acknowledge(line)), s.a) << "vector";
                EXPECT_EQ(line, s.b) << "IRQ";
                break;
            }
        }
    }
}

// The first three are OCW3 commands for the even port. The register chosen by READ_IRR or READ_ISR
// stays selected for later reads, which is why some cases read port 20h again without a new
// command. EOI is the non-specific form, which names no level.
constexpr int READ_IRR = 0x0A, READ_ISR = 0x0B, POLL = 0x0C, EOI = 0x20;

// A poll answer has bit 7 set when there is a request and the level in the low bits: 83h is level
// 3, 00h is none. IRQ 12 is level 4 on the slave, so the slave answers 84h while the master
// answers 82h for its cascade input.
TEST(Pic8259, PollCommand) {
    const Case cases[] = {
        {"the next read gives the highest request and puts it in service",
         single_init(),
         {irq(5), irq(3), out(0x20, POLL), in(0x20, 0x83), out(0x20, READ_ISR), in(0x20, 0x08),
          out(0x20, READ_IRR), in(0x20, 0x20)}},
        {"a request below one in service polls as none, and comes after the EOI",
         single_init(),
         {irq(3), out(0x20, POLL), in(0x20, 0x83), irq(5), out(0x20, POLL), in(0x20, 0x00), out(0x20, EOI),
          out(0x20, POLL), in(0x20, 0x85), out(0x20, READ_ISR), in(0x20, 0x20)}},
        {"the poll is answered at the odd address too, once",
         single_init(),
         {irq(6), out(0x20, POLL), in(0x21, 0x86), in(0x21, 0x00)}},
        {"with the register read in the same OCW3, the poll wins one read, then ISR reads",
         single_init(),
         {irq(1), out(0x20, POLL | READ_ISR), in(0x20, 0x81), in(0x20, 0x02)}},
        {"on the AT, polling the master names the cascade, polling the slave the line",
         at_init(),
         {irq(12), out(0x20, POLL), in(0x20, 0x82), intr(false), out(0xA0, POLL), in(0xA0, 0x84),
          out(0xA0, READ_ISR), in(0xA0, 0x10), out(0x20, READ_ISR), in(0x20, 0x04)}},
        {"on the AT, polling the slave alone takes its request off the cascade line",
         at_init(),
         {irq(12), intr(true), out(0xA0, POLL), in(0xA0, 0x84), intr(false), out(0x20, READ_IRR),
          in(0x20, 0x00)}},
    };
    for (const Case& c : cases) run(c);
}

// OCW3 changes the mode only when ESMM (40h) is set: 68h turns it on, 48h turns it off and 28h
// leaves it alone. Masking level 3 with 08h does not by itself let IRQ 5 through; after 68h both
// are in service, 08h + 20h = 28h. 63h is the specific EOI for level 3.
TEST(Pic8259, SpecialMaskMode) {
    const Case cases[] = {
        {"a masked level in service no longer holds back lower ones",
         single_init(),
         {irq(3), ack(0x0B, 3), irq(5), intr(false), out(0x21, 0x08), intr(false), out(0x20, 0x68),
          intr(true), ack(0x0D, 5), out(0x20, READ_ISR), in(0x20, 0x28)}},
        {"the non-specific EOI skips the masked level; a specific EOI ends it",
         single_init(),
         {irq(3), ack(0x0B, 3), out(0x21, 0x08), out(0x20, 0x68), irq(5), ack(0x0D, 5), out(0x20, EOI),
          out(0x20, READ_ISR), in(0x20, 0x08), out(0x20, 0x63), in(0x20, 0x00)}},
        {"resetting the mode (ESMM, SMM clear) restores fully nested priority",
         single_init(),
         {irq(3), ack(0x0B, 3), out(0x21, 0x08), out(0x20, 0x68), out(0x20, 0x48), irq(5), intr(false)}},
        {"SMM without ESMM changes nothing",
         single_init(),
         {irq(3), ack(0x0B, 3), out(0x21, 0x08), out(0x20, 0x28), irq(5), intr(false)}},
        {"ICW1 clears the mode",
         single_init(),
         {out(0x20, 0x68), out(0x20, 0x13), out(0x21, 0x08), out(0x21, 0x01), out(0x21, 0x00), irq(3),
          ack(0x0B, 3), out(0x21, 0x08), irq(5), intr(false)}},
    };
    for (const Case& c : cases) run(c);
}

// ICW1 value 1Bh is 13h plus the level-trigger bit 08h. In level mode the request bit follows the
// line, so IRR still shows 10h while IRQ 4 is in service; in edge mode the acknowledge uses the
// request up, and the line must fall and rise to ask again.
TEST(Pic8259, LevelAndEdgeTriggering) {
    const Case cases[] = {
        {"level: a line held high requests again after the EOI",
         single_init(0x1B),
         {irq(4), ack(0x0C, 4), out(0x20, READ_IRR), in(0x20, 0x10), intr(false), out(0x20, EOI), intr(true),
          irq(4, false), intr(false), in(0x20, 0x00)}},
        {"level: a line high at initialisation requests without an edge",
         {irq(4)},
         {out(0x20, 0x1B), out(0x21, 0x08), out(0x21, 0x01), out(0x21, 0x00), ack(0x0C, 4)}},
        {"edge: a line held high requests once",
         single_init(),
         {irq(4), ack(0x0C, 4), out(0x20, EOI), intr(false), irq(4, false), irq(4), ack(0x0C, 4)}},
        {"edge: driving a high line high again is no edge",
         single_init(),
         {irq(4), ack(0x0C, 4), out(0x20, EOI), irq(4), intr(false), out(0x20, READ_IRR), in(0x20, 0x00)}},
        {"edge: a line high at initialisation must rise again",
         {irq(4)},
         {out(0x20, 0x13), out(0x21, 0x08), out(0x21, 0x01), out(0x21, 0x00), intr(false), irq(4, false),
          irq(4), ack(0x0C, 4)}},
        {"a request withdrawn before INTA is spurious: line 7's vector, nothing in service",
         single_init(),
         {irq(3), irq(3, false), ack(0x0F, -1), out(0x20, READ_ISR), in(0x20, 0x00)}},
    };
    for (const Case& c : cases) run(c);
}

// ICW4 value 03h adds automatic EOI (02h) to 8086 mode (01h). It applies to each chip separately:
// with only the slave in this mode, the master's bit for IR2 (04h) stays in service and holds back
// further slave requests until port 20h gets an EOI.
TEST(Pic8259, AutomaticEoiAndIcw4) {
    const Case cases[] = {
        {"AEOI: acknowledged without an ISR bit",
         single_init(0x13, 0x03),
         {irq(2), ack(0x0A, 2), out(0x20, READ_ISR), in(0x20, 0x00), irq(6), ack(0x0E, 6)}},
        {"a real IRQ 7 in AEOI is not taken as spurious", single_init(0x13, 0x03), {irq(7), ack(0x0F, 7)}},
        // Line 3 served, 4 ranks first: 5 comes before 1, which fixed priority would take first.
        {"rotate in AEOI: the line served becomes the lowest",
         single_init(0x13, 0x03),
         {out(0x20, 0x80), irq(3), ack(0x0B, 3), irq(1), irq(5), ack(0x0D, 5), ack(0x09, 1)}},
        {"rotate in AEOI turned off again: fixed priority",
         single_init(0x13, 0x03),
         {out(0x20, 0x80), out(0x20, 0x00), irq(3), ack(0x0B, 3), irq(1), irq(5), ack(0x09, 1),
          ack(0x0D, 5)}},
        {"ICW1 clears the mask: a new initialisation without OCW1 leaves every line open",
         single_init(0x13, 0x01),
         {out(0x21, 0xFF), out(0x20, 0x13), out(0x21, 0x08), out(0x21, 0x01), in(0x21, 0x00), irq(3),
          ack(0x0B, 3)}},
        {"ICW1 without IC4 turns off what the last ICW4 set",
         single_init(0x13, 0x03),
         {out(0x20, 0x12), out(0x21, 0x08), out(0x21, 0x00), irq(2), ack(0x0A, 2), out(0x20, READ_ISR),
          in(0x20, 0x04)}},
        {"slave in AEOI: the cascade acknowledges both and gives the slave's vector",
         at_init(0x01, 0x03),
         {irq(10), ack(0x72, 10), out(0xA0, READ_ISR), in(0xA0, 0x00), out(0x20, READ_ISR), in(0x20, 0x04)}},
        {"both in AEOI: still the slave's vector, nothing in service",
         at_init(0x03, 0x03),
         {irq(10), ack(0x72, 10), out(0x20, READ_ISR), in(0x20, 0x00), irq(3), ack(0x0B, 3)}},
        {"slave in AEOI with two requests: the second comes after the master's EOI",
         at_init(0x01, 0x03),
         {irq(11), irq(10), ack(0x72, 10), intr(false), out(0x20, EOI), ack(0x73, 11)}},
        {"slave in AEOI, master too: both requests come back to back",
         at_init(0x03, 0x03),
         {irq(11), irq(10), ack(0x72, 10), ack(0x73, 11), intr(false)}},
        {"a slave request that vanished before INTA takes the master's cascade input with it",
         at_init(),
         {irq(13), intr(true), irq(13, false), ack(0x0F, -1), out(0x20, READ_ISR), in(0x20, 0x00)}},
    };
    for (const Case& c : cases) run(c);
}

TEST(Pic8259, FullyNestedPriorityAndEoi) {
    const Case cases[] = {
        {"the lower line number wins; the non-specific EOI ends the highest in service",
         single_init(),
         {irq(6), irq(2), ack(0x0A, 2), out(0x20, READ_ISR), in(0x20, 0x04), irq(1), ack(0x09, 1),
          in(0x20, 0x06), out(0x20, EOI), in(0x20, 0x04), intr(false), out(0x20, EOI), ack(0x0E, 6)}},
        {"set priority (OCW2 C0h+L) makes L the lowest",
         single_init(),
         {out(0x20, 0xC3), irq(2), irq(5), ack(0x0D, 5)}},
        {"rotate on specific EOI ends the level and makes it the lowest",
         single_init(),
         {irq(2), ack(0x0A, 2), out(0x20, 0xE2), out(0x20, READ_ISR), in(0x20, 0x00), irq(2, false), irq(2),
          irq(4), ack(0x0C, 4)}},
        {"rotate on non-specific EOI (A0h) ends the highest in service and makes it the lowest",
         single_init(),
         {irq(2), ack(0x0A, 2), out(0x20, 0xA0), out(0x20, READ_ISR), in(0x20, 0x00), irq(2, false), irq(2),
          irq(4), ack(0x0C, 4)}},
        {"the mask holds a request, which comes when unmasked",
         single_init(),
         {out(0x21, 0x20), irq(5), intr(false), out(0x20, READ_IRR), in(0x20, 0x20), in(0x21, 0x20),
          out(0x21, 0x00), ack(0x0D, 5)}},
    };
    for (const Case& c : cases) run(c);
}

}  // namespace
