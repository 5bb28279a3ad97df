// The seam on a real 16-bit PC: far memory through FS, the port and flag instructions, and far
// calls and INT n through start.S with a whole register set.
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

uint8_t peekb(FarPtr at) {
    uint8_t v;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(v) : "r"(at.seg), "b"(at.off) : "memory");
    return v;
}

uint16_t peekw(FarPtr at) {
    // A word at offset FFFFh wraps within the segment, as on an 8086; a 386 would fault on it.
    if (at.off == 0xFFFF) return uint16_t(peekb(at) | (peekb(far_ptr(at.seg, 0)) << 8));
    uint16_t v;
    asm volatile("movw %1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(v) : "r"(at.seg), "b"(at.off) : "memory");
    return v;
}

void pokeb(FarPtr at, uint8_t value) {
    asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%1)" : : "r"(at.seg), "b"(at.off), "q"(value) : "memory");
}

void pokew(FarPtr at, uint16_t value) {
    if (at.off == 0xFFFF) {
        pokeb(at, uint8_t(value));
        pokeb(far_ptr(at.seg, 0), uint8_t(value >> 8));
        return;
    }
    asm volatile("movw %0, %%fs\n\tmovw %2, %%fs:(%1)" : : "r"(at.seg), "b"(at.off), "r"(value) : "memory");
}

uint8_t inb(uint16_t port) {
    uint8_t v;
    asm volatile("inb %1, %0" : "=a"(v) : "d"(port) : "memory");
    return v;
}

void outb(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "d"(port) : "memory");
}

// Two short jumps, each emptying the prefetch queue: the recovery wait of AT-class code, with no
// port access of its own to show up beside the card's.
void io_delay() {
    asm volatile("jmp 1f\n1:\tjmp 2f\n2:" : : : "memory");
}

void cli() {
    asm volatile("cli" : : : "memory");
}
void sti() {
    asm volatile("sti" : : : "memory");
}

uint16_t flags() {
    uint16_t f;
    asm volatile("pushfw\n\tpopw %0" : "=r"(f) : : "memory");
    return f;
}

void set_flags(uint16_t value) {
    constexpr uint16_t KEPT = FLAG_INTERRUPT | FLAG_CARRY;
    const uint16_t f = uint16_t((flags() & ~KEPT) | (value & KEPT));
    asm volatile("pushw %0\n\tpopfw" : : "r"(f) : "memory", "cc");
}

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

// Both read SP at the same depth (one near call in), so they agree on an 80286 or later, where
// PUSH SP stores SP as it was before the push.
__attribute__((naked, noinline)) uint16_t stack_pointer() {
    asm("movw %sp, %ax\n\tretl");
}
__attribute__((naked, noinline)) uint16_t push_sp_value() {
    asm("pushw %sp\n\tpopw %ax\n\tretl");
}

}  // namespace pc
