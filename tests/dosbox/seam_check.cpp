// SEAMCHK.COM: the 16-bit seam (pc16/) on a real x86 processor, in DOSBox: the runtime's printf and
// sscanf against the host C library's results, the two kinds of routine entry (registers in and out,
// a foreign stack, the timer's hardware interrupt chained on to the BIOS), far memory, flags and the
// processor probe. Each line is compared with seam_check.expected; the exit code must be 7.
#include <cstdio>

#include "pc/pc.h"
#include "pc16/pc16.h"

extern "C" uint16_t pc16_foreign_sp;
extern "C" uint8_t PC16_INTERRUPT_STACK[];  // srnd.ld: the slices lie from here to PC16_DATA_BLOCK

namespace {

volatile uint16_t timer_ticks = 0;
pc::FarPtr previous_timer;
pc::Regs seen;
uint16_t seen_sp = 0;

void interrupt_routine(pc::Regs& regs) {
    seen = regs;
    seen_sp = pc::stack_pointer();
    (void)pc::peekb(pc::far_ptr(0x0040, 0x006C));  // loads FS, which the interrupted code may be using
    regs.ax = 0xBEEF;  // dropped: an interrupt gives the interrupted registers back
}

void far_routine(pc::Regs& regs) {
    seen = regs;
    regs.ax = uint16_t(regs.ax + regs.bx);
    regs.si = 0x7777;
    regs.flags |= pc::FLAG_CARRY;
}

void timer_routine(pc::Regs& regs) {
    timer_ticks = uint16_t(timer_ticks + 1);
    pc::Regs chained = regs;
    pc::call_int(previous_timer, chained);  // the BIOS ends the interrupt and counts the tick
}

pc::FarPtr vector(uint8_t n) {
    pc::Regs r;
    r.ax = uint16_t(0x3500 | n);
    pc::int86(0x21, r);
    return pc::far_ptr(r.es, r.bx);
}

void set_vector(uint8_t n, pc::FarPtr to) {
    pc::Regs r;
    r.ax = uint16_t(0x2500 | n);
    r.dx = to.off;
    r.ds = to.seg;
    pc::int86(0x21, r);
}

uint16_t allocate(uint16_t paragraphs) {
    pc::Regs r;
    r.ax = 0x4800;
    r.bx = paragraphs;
    pc::int86(0x21, r);
    return (r.flags & pc::FLAG_CARRY) ? 0 : r.ax;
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

const char* yes(bool b) {
    return b ? "yes" : "NO";
}

void check_printf() {
    pc::printf(
        "printf: [%d] [%ld] [%s] [%u] [%x] [%X] [%5d] [%-5d] [%05d] [%c] [%%] [%.2s] [%+d] [%lx] [%3s]\n",
        -42, -100000L, "text", 65535u, 0xBEEFu, 0xBEEFu, 42, 42, -42, 'Z', "abc", 7, 0x12345678L, "x");
}

void check_sscanf() {
    const char* inputs[] = {
        "42", "-7", "  13x", "abc", "", "4294967298", "99999999999999999999", "-99999999999999999999", "+5"};
    for (const char* input : inputs) {
        int d = -1;
        long l = -1;
        const int rd = std::sscanf(input, "%d", &d);
        const int rl = std::sscanf(input, "%ld", &l);
        pc::printf("sscanf \"%s\": %d %d, %d %ld\n", input, rd, d, rl, l);
    }
}

void check_entries() {
    const pc::FarPtr isr = pc::code_address(interrupt_routine, pc::Entry::Interrupt);
    const pc::FarPtr far = pc::code_address(far_routine);
    pc::printf("slots: %s\n",
               yes(pc::code_address(interrupt_routine, pc::Entry::Interrupt) == isr && isr.off == 0x0010 &&
                   far.off == 0x0020 && isr.seg == uint16_t(pc16::code_segment() + 0x10)));
    const pc::FarPtr saved = vector(0x60);
    set_vector(0x60, isr);

    pc::Regs r = sample_regs();
    pc::int86(0x60, r);
    pc::printf("interrupt: given %04X %04X %04X %04X %04X %04X %04X, kept %04X %04X %04X %04X %04X %04X\n",
               seen.ax, seen.bx, seen.cx, seen.dx, seen.si, seen.di, seen.es, r.ax, r.bx, r.cx, r.dx, r.si,
               r.di);

    uint16_t fs_after;
    asm volatile("movw %1, %%fs\n\tint $0x60\n\tmovw %%fs, %0"
                 : "=r"(fs_after)
                 : "r"(uint16_t(0x1234))
                 : "memory");
    pc::printf("interrupt keeps FS: %s\n", yes(fs_after == 0x1234));

    r = sample_regs();
    pc::call_int(isr, r);
    pc::printf("call_int: kept %04X %04X\n", r.ax, r.di);

    r = sample_regs();
    pc::call_far(far, r);
    pc::printf("far call: given %04X %04X %04X %04X %04X %04X %04X, back %04X %04X carry %s\n", seen.ax,
               seen.bx, seen.cx, seen.dx, seen.si, seen.di, seen.es, r.ax, r.si,
               yes(r.flags & pc::FLAG_CARRY));

    // INT 60h with SS:SP in a block of DOS memory, as an interrupt in another program's code comes.
    const uint16_t foreign = allocate(0x40);
    const uint16_t slices_before = pc16_foreign_sp;
    seen_sp = 0;
    asm volatile(
        "movw %%ss, %%cx\n\t"
        "movl %%esp, %%edx\n\t"
        "cli\n\t"
        "movw %0, %%ss\n\t"
        "movl $0x3FE, %%esp\n\t"
        "sti\n\t"
        "int $0x60\n\t"
        "cli\n\t"
        "movw %%cx, %%ss\n\t"
        "movl %%edx, %%esp\n\t"
        "sti"
        :
        : "r"(foreign)
        : "ecx", "edx", "memory", "cc");
    pc::printf("foreign stack: on a slice %s, slices given back %s\n",
               yes(seen_sp >= pc16::near_offset(PC16_INTERRUPT_STACK) &&
                   seen_sp < pc16::near_offset(PC16_DATA_BLOCK)),
               yes(slices_before == pc16::near_offset(PC16_DATA_BLOCK) && pc16_foreign_sp == slices_before));
    set_vector(0x60, saved);

    previous_timer = vector(0x08);
    set_vector(0x08, pc::code_address(timer_routine, pc::Entry::Interrupt));
    for (uint32_t guard = 0; timer_ticks < 3 && guard < 200000000u; ++guard) {
    }
    set_vector(0x08, previous_timer);
    pc::printf("timer: %s\n", timer_ticks >= 3 ? "3 ticks" : "no ticks");
}

void check_machine() {
    pc::cli();
    const bool off = !(pc::flags() & pc::FLAG_INTERRUPT);
    pc::sti();
    const bool on = pc::flags() & pc::FLAG_INTERRUPT;
    pc::set_flags(0);
    const bool set_off = !(pc::flags() & pc::FLAG_INTERRUPT);
    pc::set_flags(pc::FLAG_INTERRUPT);
    pc::printf("flags: cli %s, sti %s, set_flags %s\n", yes(off), yes(on),
               yes(set_off && (pc::flags() & pc::FLAG_INTERRUPT)));
    pc::printf("processor: 80286 or later %s\n", yes(pc::push_sp_value() == pc::stack_pointer()));
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    pc::printf("data block: DS+%04X:%04X\n", uint16_t(pc::data_address(0).seg - ds),
               pc::data_address(0x400).off);

    const uint16_t block = allocate(0x1000);
    pc::pokew(pc::far_ptr(block, 0xFFFF), 0x1234);
    pc::pokew(pc::far_ptr(block, 0x0100), 0xABCD);
    pc::printf("far memory: %02X %02X %04X %04X %02X\n", pc::peekb(pc::far_ptr(block, 0xFFFF)),
               pc::peekb(pc::far_ptr(block, 0)), pc::peekw(pc::far_ptr(block, 0xFFFF)),
               pc::peekw(pc::far_ptr(uint16_t(block + 0x10), 0)), pc::peekb(pc::far_ptr(block, 0x0101)));

    pc::File* none = pc::fopen("NOSUCH.RAW", "rb");
    pc::File* self = pc::fopen("SEAMCHK.COM", "rb");
    pc::printf("files: missing %s, found %s, handle above 4 %s, closed %s, write refused %s\n", yes(!none),
               yes(self), yes(self && pc::fileno(self) > 4), yes(self && pc::fclose(self) == 0),
               yes(!pc::fopen("NEW.TXT", "w")));
}

}  // namespace

extern "C" [[noreturn]] void pc16_main() {
    check_printf();
    check_sscanf();
    check_entries();
    check_machine();
    pc::exit(7);
}
