// The seam's calls that are an instruction or a few on a real 16-bit PC: far memory through FS, the
// port and flag instructions, and the processor probe. They need nothing of SRND.COM's start or its
// image, so the resident driver (txsound/) is built with them too.
#include "pc/pc.h"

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

// Both read SP at the same depth (one near call in), so they agree on an 80286 or later, where
// PUSH SP stores SP as it was before the push.
__attribute__((naked, noinline)) uint16_t stack_pointer() {
    asm("movw %sp, %ax\n\tretl");
}
__attribute__((naked, noinline)) uint16_t push_sp_value() {
    asm("pushw %sp\n\tpopw %ax\n\tretl");
}

}  // namespace pc
