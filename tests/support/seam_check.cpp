#include "support/seam_check.h"

#include <cstdio>

#include "pc/pc.h"

namespace {

volatile uint16_t timer_ticks = 0;
volatile uint16_t breaks_handled = 0;
pc::FarPtr previous_timer;
pc::Regs seen;

void recording_routine(pc::Regs& regs) {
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

void break_handler(int) {
    breaks_handled = uint16_t(breaks_handled + 1);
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

void print_regs(const char* what, const pc::Regs& r) {
    pc::printf("%s %04X %04X %04X %04X %04X %04X %04X %04X", what, r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds,
               r.es);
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

// The two ways into a routine of the program: a far call hands the registers in and out, an
// interrupt gives the routine registers of its own and keeps the interrupted code's.
void check_entries() {
    const pc::FarPtr isr = pc::code_address(recording_routine, pc::Entry::Interrupt);
    const pc::FarPtr far = pc::code_address(recording_routine);
    // Each way in has a slot of its own, in order of first use; the data block lies at the same
    // distance from them in both builds, which keeps their addresses the same.
    pc::printf("slots: %04X %04X, the data block %04X paragraphs above them, the same again %s\n", isr.off,
               far.off, uint16_t(pc::data_address(0).seg - isr.seg),
               yes(pc::code_address(recording_routine, pc::Entry::Interrupt) == isr &&
                   pc::code_address(recording_routine, pc::Entry::FarCall) == far && far.seg == isr.seg));
    const pc::FarPtr saved = dos_vector(0x60);
    dos_set_vector(0x60, isr);
    for (int chained = 0; chained < 2; ++chained) {
        seen = sample_regs();
        pc::Regs r = sample_regs();
        pc::sti();
        if (chained)
            pc::call_int(isr, r);
        else
            pc::int86(0x60, r);
        print_regs(chained ? "call_int: given" : "INT 60h: given", seen);
        print_regs(", kept", r);
        pc::printf(", IF back %s\n", yes(pc::flags() & pc::FLAG_INTERRUPT));
    }
    dos_set_vector(0x60, saved);

    seen = pc::Regs{};
    pc::Regs r = sample_regs();
    pc::call_far(far, r);
    print_regs("far call: given", seen);
    pc::printf(", back %04X %04X carry %s\n", r.ax, r.si, yes(r.flags & pc::FLAG_CARRY));

    // The timer's hardware interrupt in a routine of the program, chained on to the BIOS's; the
    // wait asks the BIOS for the time of day, which lets an emulated clock go straight to the tick.
    previous_timer = dos_vector(0x08);
    dos_set_vector(0x08, pc::code_address(timer_routine, pc::Entry::Interrupt));
    for (uint32_t guard = 0; timer_ticks < 3 && guard < 10000000u; ++guard) {
        pc::Regs time_of_day;
        pc::int86(0x1A, time_of_day);
    }
    dos_set_vector(0x08, previous_timer);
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

    // The runtime's near view of its data block is the far one.
    const pc::FarPtr probe = pc::data_address(0x3FE);
    pc::data_block()[0x3FE] = 0x5A;
    pc::pokeb(pc::far_ptr(probe.seg, 0x3FF), 0xA5);
    pc::printf("data block: near and far the same %s, offset %04X at %04X\n",
               yes(pc::peekw(probe) == 0xA55A && pc::data_block()[0x3FF] == 0xA5),
               pc::data_address(0x400).off, 0x400);
    pc::printf("PSP: INT 20h at 0 %s, break vector saved %s\n", yes(pc::psp_word(0) == 0x20CD),
               yes(pc::far_ptr(pc::psp_word(0x10), pc::psp_word(0x0E)) == dos_vector(0x23)));

    const uint16_t block = allocate(0x1000);
    pc::pokew(pc::far_ptr(block, 0xFFFF), 0x1234);
    pc::pokew(pc::far_ptr(block, 0x0100), 0xABCD);
    pc::printf("far memory: %02X %02X %04X %04X %02X\n", pc::peekb(pc::far_ptr(block, 0xFFFF)),
               pc::peekb(pc::far_ptr(block, 0)), pc::peekw(pc::far_ptr(block, 0xFFFF)),
               pc::peekw(pc::far_ptr(uint16_t(block + 0x10), 0)), pc::peekb(pc::far_ptr(block, 0x0101)));

    // A loop over two segments: bytes read from the first (the words just written), words written to
    // the second, the one at FFFFh wrapping within it.
    const uint16_t to = allocate(0x1000);
    const pc::FarLoop loop = pc::far_loop(block, to);
    const uint16_t word = uint16_t(pc::peekb(loop, 0xFFFF) | pc::peekb(loop, 0) << 8);
    pc::pokew(loop, 0xFFFF, word);
    pc::pokew(loop, 0x0010, uint16_t(pc::peekb(loop, 0x0100) | pc::peekb(loop, 0x0101) << 8));
    pc::printf("far loop: %02X %02X %04X\n", pc::peekb(pc::far_ptr(to, 0xFFFF)),
               pc::peekb(pc::far_ptr(to, 0)), pc::peekw(pc::far_ptr(to, 0x0010)));
}

// The console break's dispositions: each one's INT 23h routine, and the start's vector given back.
void check_signal() {
    const pc::FarPtr at_start = dos_vector(0x23);
    const pc::FarPtr routines = pc::code_address(recording_routine);
    const bool ignore = pc::signal(pc::SIGNAL_INTERRUPT, pc::signal_ignore()) == pc::signal_default() &&
                        dos_vector(0x23).seg == routines.seg;
    pc::Regs r;
    pc::int86(0x23, r);
    const bool handler = pc::signal(pc::SIGNAL_INTERRUPT, break_handler) == pc::signal_ignore() &&
                         dos_vector(0x23).seg == routines.seg;
    pc::int86(0x23, r);
    pc::int86(0x23, r);
    const bool back = pc::signal(pc::SIGNAL_INTERRUPT, pc::signal_default()) == break_handler &&
                      dos_vector(0x23) == at_start;
    pc::printf("signal: ignored %s, handled %s (%u breaks), back to the start's %s\n", yes(ignore),
               yes(handler), unsigned(breaks_handled), yes(back));
}

void check_files(const char* existing_file) {
    pc::File* none = pc::fopen("NOSUCH.RAW", "rb");
    pc::File* self = pc::fopen(existing_file, "rb");
    pc::printf("files: missing %s, found %s, handle above 4 %s, closed %s, write refused %s\n", yes(!none),
               yes(self), yes(self && pc::fileno(self) > 4), yes(self && pc::fclose(self) == 0),
               yes(!pc::fopen("NEW.TXT", "w")));
}

}  // namespace

pc::FarPtr dos_vector(uint8_t n) {
    pc::Regs r;
    r.ax = uint16_t(0x3500 | n);
    pc::int86(0x21, r);
    return pc::far_ptr(r.es, r.bx);
}

void dos_set_vector(uint8_t n, pc::FarPtr to) {
    pc::Regs r;
    r.ax = uint16_t(0x2500 | n);
    r.dx = to.off;
    r.ds = to.seg;
    pc::int86(0x21, r);
}

void seam_check(const char* existing_file) {
    check_printf();
    check_sscanf();
    check_entries();
    check_machine();
    check_signal();
    check_files(existing_file);
}
