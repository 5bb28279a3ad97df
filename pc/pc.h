// What a real-mode PC offers the program, and nothing more: far memory, I/O ports, the interrupt
// flag, software interrupts through the vector table, far calls, the far addresses of the program's
// own routines, and the small part of the DOS C runtime the program uses (written once, on the
// rest, in pc/runtime.cpp).
//
// The program (app/, stream/, card/, driver/) includes only this header, its own headers and pure
// standard C functions (sscanf, isdigit). The machine under it has two implementations:
// emu/pc_seam.cpp runs the program on the emulated PC in emu/, and pc16/ on a real 16-bit DOS
// machine (SRND.COM).
#pragma once

#include <cstdint>

#include "pc/bios_keys.h"

namespace pc {

// A far pointer, offset word first as the machine stores it; null when both words are 0.
struct FarPtr {
    uint16_t off = 0;
    uint16_t seg = 0;
    constexpr bool is_null() const { return off == 0 && seg == 0; }
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};
constexpr FarPtr far_ptr(uint16_t seg, uint16_t off) {
    return FarPtr{off, seg};
}
// seg * 16 + off, cut to the 20 address lines of a real-mode PC.
constexpr uint32_t linear(FarPtr p) {
    return ((uint32_t(p.seg) << 4) + p.off) & 0xFFFFFu;
}

uint8_t peekb(FarPtr at);
uint16_t peekw(FarPtr at);
void pokeb(FarPtr at, uint8_t value);
void pokew(FarPtr at, uint16_t value);

// A loop's far memory in two segments, one it reads bytes from and one it writes words to, each
// given once (a 16-bit PC loads FS and GS once for the loop instead of a segment register for every
// access). Each access is the peekb or pokew it stands for; no other far access may come between
// far_loop() and the loop's last access.
struct FarLoop {
    uint16_t read_seg = 0, write_seg = 0;
};
FarLoop far_loop(uint16_t read_seg, uint16_t write_seg);
uint8_t peekb(FarLoop loop, uint16_t off);
void pokew(FarLoop loop, uint16_t off, uint16_t value);

uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);
void io_delay();  // the short recovery wait between two accesses to one slow ISA register

constexpr uint16_t FLAG_CARRY = 0x0001;
constexpr uint16_t FLAG_ZERO = 0x0040;
constexpr uint16_t FLAG_INTERRUPT = 0x0200;
void cli();
void sti();
uint16_t flags();
void set_flags(uint16_t value);  // only the interrupt flag and carry are kept by the machine

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};
constexpr uint8_t high_byte(uint16_t w) {
    return uint8_t(w >> 8);
}
constexpr uint8_t low_byte(uint16_t w) {
    return uint8_t(w & 0xFF);
}

// Software interrupt n through the vector table; regs in, regs out (carry in regs.flags).
void int86(uint8_t n, Regs& regs);
// Far call into a routine (a driver entry, a BlockCallback); regs in, regs out.
void call_far(FarPtr target, Regs& regs);
// Flags pushed and a far call: how a handler chains to the vector's previous owner.
void call_int(FarPtr target, Regs& regs);

// A routine of the program, entered far (interrupt handlers, callbacks).
using Routine = void (*)(Regs&);
// How a routine is entered, which decides its entry and exit code on a real processor:
//   FarCall    a far call (a driver entry, a BlockCallback): the caller's registers come in as
//              `regs`, what the routine leaves there goes back, and it returns with RETF.
//   Interrupt  a vector's routine: it is given registers of its own (all 0, flags as pushed), the
//              interrupted code's registers are kept whatever it does, and it returns with IRET.
enum class Entry { FarCall, Interrupt };
// The far address of one of the program's routines entered as `entry`, the same for the whole run.
FarPtr code_address(Routine routine, Entry entry = Entry::FarCall);
// Far address of byte `offset` of the program's data block: offsets below RUNTIME_DATA_BYTES are
// the C runtime's scratch space, the program places its in-memory records above. Its segment is the
// data segment a routine of the program hands to a callback.
constexpr uint16_t RUNTIME_DATA_BYTES = 0x0400;
FarPtr data_address(uint16_t offset);

// Processor class test: the word that PUSH SP stores, and SP itself before the push. An 80286 or
// later stores the value SP had before the push; an 8086/8088/80186 stores it after the decrement.
uint16_t stack_pointer();
uint16_t push_sp_value();

// What the C runtime (pc/runtime.cpp) needs of the seam besides the calls above: its own memory,
// reached as a program reaches its own segment, with no far access (and, on the emulated PC, no
// cost of its own).
//   data_block  the program's data block, what data_address(0) reaches far; the runtime keeps its
//               buffers and state in its first RUNTIME_DATA_BYTES (see pc/runtime_data.h)
//   psp_word    a word of the program segment prefix DOS built for the program
uint8_t* data_block();
uint16_t psp_word(uint16_t offset);

// The DOS C runtime, as far as the program uses it, written once on the calls above
// (pc/runtime.cpp). Standard output goes to the DOS console, unbuffered: each call has reached the
// screen when it returns.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
struct File;
File* fopen(const char* name, const char* mode);  // buffered open; null on failure
int fclose(File* file);
uint16_t fileno(File* file);  // the DOS handle under the file
[[noreturn]] void exit(int status);
using SignalHandler = void (*)(int);
constexpr int SIGNAL_INTERRUPT = 2;  // the interactive interrupt signal (Ctrl-C, Ctrl-Break)
SignalHandler signal_ignore();       // the "ignore" disposition
SignalHandler signal_default();      // the default disposition
SignalHandler signal(int number, SignalHandler handler);

}  // namespace pc

// On a real 16-bit PC far memory, the ports and the flags are an instruction or a few: the 16-bit
// builds have them inline.
#ifdef SRND_PC16
#include "pc16/instructions.h"
#else
namespace pc {
inline FarLoop far_loop(uint16_t read_seg, uint16_t write_seg) {
    return FarLoop{read_seg, write_seg};
}
inline uint8_t peekb(FarLoop loop, uint16_t off) {
    return peekb(far_ptr(loop.read_seg, off));
}
inline void pokew(FarLoop loop, uint16_t off, uint16_t value) {
    pokew(far_ptr(loop.write_seg, off), value);
}
}  // namespace pc
#endif
