// The DOS C runtime as far as the program uses it: printf to standard output through DOS (40h on
// handle 1, staged in the data block, line ends as CR LF), files by DOS handle, exit, and the
// console break disposition on INT 23h. It makes the same DOS calls as the host build's runtime
// (emu/pc_seam.cpp), with the same buffers, so both write the same bytes in the same pieces.
#include <stdarg.h>

#include "pc/format.h"
#include "pc/runtime_data.h"
#include "pc16/pc16.h"

namespace pc {

struct File {
    uint16_t handle;
    bool open;
};

}  // namespace pc

namespace {

using pc::runtime_data::PATH_BUFFER;
using pc::runtime_data::PATH_BUFFER_BYTES;
using pc::runtime_data::STDOUT_BUFFER;

pc::File files[8];

pc::SignalHandler interrupt_disposition = nullptr;  // null: the default

void ignore_marker(int) {}
void default_marker(int) {}

void break_ignored(pc::Regs&) {}

void break_handler(pc::Regs&) {
    const pc::SignalHandler h = interrupt_disposition;
    if (h && h != pc::signal_ignore() && h != pc::signal_default()) h(pc::SIGNAL_INTERRUPT);
}

}  // namespace

namespace pc {

int printf(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    const int n = print_to_stdout(pc16::data_block() + STDOUT_BUFFER, pattern, args);
    va_end(args);
    return n;
}

File* fopen(const char* name, const char* mode) {
    if (!mode || mode[0] != 'r') return nullptr;  // the program only reads
    uint16_t len = 0;
    while (name[len]) ++len;
    if (len >= PATH_BUFFER_BYTES) return nullptr;
    File* slot = nullptr;
    for (File& f : files)
        if (!f.open) {
            slot = &f;
            break;
        }
    if (!slot) return nullptr;
    for (uint16_t i = 0; i <= len; ++i) pc16::data_block()[PATH_BUFFER + i] = uint8_t(name[i]);
    Regs r;
    r.ax = 0x3D00;
    r.dx = PATH_BUFFER;
    r.ds = data_address(0).seg;
    int86(0x21, r);
    if (r.flags & FLAG_CARRY) return nullptr;
    *slot = File{r.ax, true};
    return slot;
}

int fclose(File* file) {
    if (!file || !file->open) return -1;
    Regs r;
    r.ax = 0x3E00;
    r.bx = file->handle;
    int86(0x21, r);
    file->open = false;
    return (r.flags & FLAG_CARRY) ? -1 : 0;
}

uint16_t fileno(File* file) {
    return file->handle;
}

void exit(int status) {
    for (File& f : files)
        if (f.open) fclose(&f);
    for (;;) {
        Regs r;
        r.ax = uint16_t(0x4C00 | (status & 0xFF));
        int86(0x21, r);
    }
}

SignalHandler signal_ignore() {
    return &ignore_marker;
}
SignalHandler signal_default() {
    return &default_marker;
}

SignalHandler signal(int number, SignalHandler handler) {
    if (number != SIGNAL_INTERRUPT) return nullptr;
    SignalHandler previous = interrupt_disposition ? interrupt_disposition : signal_default();
    interrupt_disposition = handler;
    FarPtr vector;
    if (handler == signal_default()) {
        // Back to what DOS had when the program started (saved in its PSP at 0Eh).
        uint16_t psp;
        asm("movw %%ds, %0" : "=r"(psp));
        vector = far_ptr(peekw(far_ptr(psp, 0x0E + 2)), peekw(far_ptr(psp, 0x0E)));
    } else if (handler == signal_ignore()) {
        vector = pc16::routine_slot(break_ignored, Entry::Interrupt);
    } else {
        vector = pc16::routine_slot(break_handler, Entry::Interrupt);
    }
    Regs r;
    r.ax = 0x2523;
    r.dx = vector.off;
    r.ds = vector.seg;
    int86(0x21, r);
    return previous;
}

}  // namespace pc
