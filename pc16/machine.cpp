// The seam on a real 16-bit PC as far as SRND.COM's image takes part: far calls and INT n through
// start.S with a whole register set, the routine slots, the data block and the PSP. (Memory, ports
// and flags are in instructions.cpp.)
#include "pc16/pc16.h"

namespace {

constexpr int SLOT_BYTES = 16;
constexpr int SLOT_COUNT = 15;  // as many as start.S lays out
// The routine slots start at offset 0110h, the second paragraph of the image.
constexpr uint16_t SLOT_PARAGRAPH = 0x0010;

struct SlotOwner {
    pc::Routine routine;
    pc::Entry entry;
};
SlotOwner slot_owners[SLOT_COUNT];
int slots_used = 0;

// A routine slot filled for `routine`, entered as `entry`; the same slot for the same pair.
pc::FarPtr routine_slot(pc::Routine routine, pc::Entry entry) {
    const uint16_t seg = uint16_t(pc16::code_segment() + SLOT_PARAGRAPH);
    for (int i = 0; i < slots_used; ++i)
        if (slot_owners[i].routine == routine && slot_owners[i].entry == entry)
            return pc::far_ptr(seg, uint16_t(SLOT_BYTES * (i + 1)));
    if (slots_used == SLOT_COUNT) {
        pc::printf("Out of routine slots\n");
        pc::exit(255);
    }
    const int i = slots_used++;
    slot_owners[i] = SlotOwner{routine, entry};
    // push routine; jmp far CS:entry
    uint8_t* slot = pc16_slots + SLOT_BYTES * i;
    const uint16_t body = pc16::near_offset(reinterpret_cast<const void*>(routine));
    const uint16_t code = pc16::near_offset(
        reinterpret_cast<const void*>(entry == pc::Entry::Interrupt ? pc16_interrupt_entry : pc16_far_entry));
    const uint16_t cs = pc16::code_segment();
    const uint8_t bytes[8] = {0x68,          uint8_t(body),      uint8_t(body >> 8), 0xEA,
                              uint8_t(code), uint8_t(code >> 8), uint8_t(cs),        uint8_t(cs >> 8)};
    for (int b = 0; b < 8; ++b) slot[b] = bytes[b];
    return pc::far_ptr(seg, uint16_t(SLOT_BYTES * (i + 1)));
}

}  // namespace

namespace pc {

void int86(uint8_t n, Regs& regs) {
    pc16_far_call(&regs, uint16_t(pc16::near_offset(pc16_int_stubs) + 3 * n), pc16::code_segment(), 0);
}

void call_far(FarPtr target, Regs& regs) {
    pc16_far_call(&regs, target.off, target.seg, 0);
}

void call_int(FarPtr target, Regs& regs) {
    pc16_far_call(&regs, target.off, target.seg, 1);
}

FarPtr code_address(Routine routine, Entry entry) {
    return routine_slot(routine, entry);
}

FarPtr data_address(uint16_t offset) {
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return far_ptr(uint16_t(ds + (pc16::near_offset(PC16_DATA_BLOCK) >> 4)), offset);
}

// The data block and the PSP are in the program's own segment (DS), the PSP at its offset 0.
uint8_t* data_block() {
    return PC16_DATA_BLOCK;
}

uint16_t psp_word(uint16_t offset) {
    uint16_t v;
    asm volatile("movw (%1), %0" : "=r"(v) : "b"(offset) : "memory");
    return v;
}

}  // namespace pc
