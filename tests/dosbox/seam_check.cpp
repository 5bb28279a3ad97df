// SEAMCHK.COM: the seam's own check (tests/support/seam_check.cpp) on the 16-bit seam (pc16/) and a
// real x86 processor, then what only the 16-bit entry code has to get right: FS and GS kept across an
// interrupt, and a routine entered on a foreign stack running on a slice of its own. Run in DOSBox
// (dosbox_check.sh) and on the machine's own core (tests/pc/seam_check_test.cpp); the lines must be
// seam_check.expected's, the exit code 7. The command tail may name the file the check opens
// (SEAMCHK.COM itself by default).
#include "support/seam_check.h"

#include "pc/pc.h"
#include "pc16/pc16.h"

extern "C" uint16_t pc16_foreign_sp;
extern "C" uint8_t PC16_INTERRUPT_STACK[];  // srnd.ld: the slices lie from here to PC16_DATA_BLOCK

namespace {

uint16_t seen_sp = 0;

void interrupt_routine(pc::Regs& regs) {
    seen_sp = pc::stack_pointer();
    // Loads FS and GS, which the interrupted code may be using.
    (void)pc::peekb(pc::far_loop(0x0040, 0x0040), 0x006C);
    regs.ax = 0xBEEF;  // dropped: an interrupt gives the interrupted registers back
}

const char* yes(bool b) {
    return b ? "yes" : "NO";
}

void check_entry_code() {
    const pc::FarPtr saved = dos_vector(0x60);
    dos_set_vector(0x60, pc::code_address(interrupt_routine, pc::Entry::Interrupt));

    uint16_t fs_after, gs_after;
    asm volatile("movw %2, %%fs\n\tmovw %3, %%gs\n\tint $0x60\n\tmovw %%fs, %0\n\tmovw %%gs, %1"
                 : "=r"(fs_after), "=r"(gs_after)
                 : "r"(uint16_t(0x1234)), "r"(uint16_t(0x5678))
                 : "memory");
    pc::printf("interrupt keeps FS and GS: %s\n", yes(fs_after == 0x1234 && gs_after == 0x5678));

    // INT 60h with SS:SP in a block of DOS memory, as an interrupt in another program's code comes.
    pc::Regs r;
    r.ax = 0x4800;
    r.bx = 0x40;
    pc::int86(0x21, r);
    const uint16_t foreign = r.ax;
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
    dos_set_vector(0x60, saved);
}

// The command tail's first word, cut in place in the PSP; "SEAMCHK.COM" without one.
const char* file_to_open() {
    char* tail = reinterpret_cast<char*>(0x80);
    const uint8_t length = uint8_t(tail[0]) > 126 ? 126 : uint8_t(tail[0]);
    char* p = tail + 1;
    p[length] = '\0';
    while (*p == ' ' || *p == '\t') ++p;
    char* end = p;
    while (*end && *end != ' ' && *end != '\t') ++end;
    *end = '\0';
    return *p ? p : "SEAMCHK.COM";
}

}  // namespace

extern "C" [[noreturn]] void pc16_main() {
    seam_check(file_to_open());
    pc::printf("--- the 16-bit entry code\n");
    check_entry_code();
    pc::exit(SEAM_CHECK_STATUS);
}
