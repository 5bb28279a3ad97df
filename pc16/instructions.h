// The seam's calls that are an instruction or a few on a real 16-bit PC, inline: far memory through
// FS, the port and flag instructions. A call of its own would cost more instructions than the access
// (the arguments pushed, the frame, the return), and the block refill makes three such accesses for
// every sample it converts. pc/pc.h includes this header in the 16-bit builds (SRND_PC16).
#pragma once

#include <cstdint>

namespace pc {

// The offset as a near memory operand, which FS then overrides: the compiler forms the address in
// any register (32-bit addressing, the offset zero-extended, reaches the same 64 KiB).
[[gnu::always_inline]] inline uint8_t& at_offset(uint16_t off) {
    return *reinterpret_cast<uint8_t*>(uintptr_t(off));
}
[[gnu::always_inline]] inline uint16_t& word_at_offset(uint16_t off) {
    return *reinterpret_cast<uint16_t*>(uintptr_t(off));
}

[[gnu::always_inline]] inline uint8_t peekb(FarPtr at) {
    // Zero-extended as it is loaded, which the compiler is told: the program's arithmetic on the
    // byte then needs no instruction of its own to widen it.
    uint16_t v;
    asm volatile("movw %w1, %%fs\n\tmovzbw %%fs:%2, %0"
                 : "=r"(v)
                 : "r"(at.seg), "m"(at_offset(at.off))
                 : "memory");
    if (v > 0xFF) __builtin_unreachable();
    return uint8_t(v);
}

[[gnu::always_inline]] inline void pokeb(FarPtr at, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:%1"
                 :
                 : "r"(at.seg), "m"(at_offset(at.off)), "q"(value)
                 : "memory");
}

// A word at offset FFFFh wraps within the segment, as on an 8086; a 386 would fault on it.
[[gnu::always_inline]] inline uint16_t peekw(FarPtr at) {
    if (at.off == 0xFFFF) [[unlikely]]
        return uint16_t(peekb(at) | (peekb(far_ptr(at.seg, 0)) << 8));
    uint16_t v;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:%2, %0"
                 : "=r"(v)
                 : "r"(at.seg), "m"(word_at_offset(at.off))
                 : "memory");
    return v;
}

[[gnu::always_inline]] inline void pokew(FarPtr at, uint16_t value) {
    if (at.off == 0xFFFF) [[unlikely]] {
        pokeb(at, uint8_t(value));
        pokeb(far_ptr(at.seg, 0), uint8_t(value >> 8));
        return;
    }
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:%1"
                 :
                 : "r"(at.seg), "m"(word_at_offset(at.off)), "r"(value)
                 : "memory");
}

// The loop's segments stay in FS and GS (the routines' entry code gives both back to the code an
// interrupt comes into): a read or a write is then one instruction.
[[gnu::always_inline]] inline FarLoop far_loop(uint16_t read_seg, uint16_t write_seg) {
    asm volatile("movw %w0, %%fs\n\tmovw %w1, %%gs" : : "r"(read_seg), "r"(write_seg) : "memory");
    return FarLoop{read_seg, write_seg};
}

[[gnu::always_inline]] inline uint8_t peekb(FarLoop, uint16_t off) {
    uint16_t v;
    asm volatile("movzbw %%fs:%1, %0" : "=r"(v) : "m"(at_offset(off)) : "memory");
    if (v > 0xFF) __builtin_unreachable();
    return uint8_t(v);
}

[[gnu::always_inline]] inline void pokew(FarLoop, uint16_t off, uint16_t value) {
    if (off == 0xFFFF) [[unlikely]] {
        asm volatile("movb %b1, %%gs:%0" : : "m"(at_offset(0xFFFF)), "q"(value) : "memory");
        asm volatile("movb %h1, %%gs:%0" : : "m"(at_offset(0)), "Q"(value) : "memory");
        return;
    }
    asm volatile("movw %1, %%gs:%0" : : "m"(word_at_offset(off)), "r"(value) : "memory");
}

[[gnu::always_inline]] inline uint8_t inb(uint16_t port) {
    uint8_t v;
    asm volatile("inb %1, %0" : "=a"(v) : "d"(port) : "memory");
    return v;
}

[[gnu::always_inline]] inline void outb(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "d"(port) : "memory");
}

// Two short jumps, each emptying the prefetch queue: the recovery wait of AT-class code, with no
// port access of its own to show up beside the card's.
[[gnu::always_inline]] inline void io_delay() {
    asm volatile("jmp 1f\n1:\tjmp 2f\n2:" : : : "memory");
}

[[gnu::always_inline]] inline void cli() {
    asm volatile("cli" : : : "memory");
}
[[gnu::always_inline]] inline void sti() {
    asm volatile("sti" : : : "memory");
}

[[gnu::always_inline]] inline uint16_t flags() {
    uint16_t f;
    asm volatile("pushfw\n\tpopw %0" : "=r"(f) : : "memory");
    return f;
}

[[gnu::always_inline]] inline void set_flags(uint16_t value) {
    constexpr uint16_t KEPT = FLAG_INTERRUPT | FLAG_CARRY;
    const uint16_t f = uint16_t((flags() & ~KEPT) | (value & KEPT));
    asm volatile("pushw %0\n\tpopfw" : : "r"(f) : "memory", "cc");
}

}  // namespace pc
