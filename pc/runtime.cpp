// The DOS C runtime as far as the program uses it, written once for both builds on the seam's own
// calls: printf to standard output through DOS (40h on handle 1, staged in the data block, line
// ends as CR LF, formatted by pc/format.cpp), files by DOS handle (3Dh, 3Eh), exit (4Ch), and the
// console break's disposition on INT 23h (25h). Its state is in the data block's scratch space
// (pc/runtime_data.h), where the program's image keeps it on a real PC.
#include <stdarg.h>

#include "pc/format.h"
#include "pc/pc.h"
#include "pc/runtime_data.h"

namespace pc {

namespace {

using namespace runtime_data;

constexpr uint16_t PSP_SAVED_BREAK_VECTOR = 0x0E;  // DOS's INT 23h when the program started

// A file is its slot in the table, reached as bytes: the type File stays opaque.
uint8_t* slot_bytes(File* file) {
    return reinterpret_cast<uint8_t*>(file);
}
uint8_t* slot(uint16_t index) {
    return data_block() + FILE_TABLE + index * FILE_SLOT_BYTES;
}
bool slot_open(const uint8_t* s) {
    return s[2] != 0;
}
uint16_t slot_handle(const uint8_t* s) {
    return uint16_t(s[0] | (s[1] << 8));
}

uint8_t& break_disposition() {
    return data_block()[BREAK_DISPOSITION];
}
// The program's own handler while the disposition is BREAK_HANDLED (set before the disposition).
SignalHandler break_handler = nullptr;

void ignore_marker(int) {}
void default_marker(int) {}

// The INT 23h routines the dispositions install: DOS calls them as an interrupt.
void break_ignored(Regs&) {}
void break_handled(Regs&) {
    if (break_disposition() == BREAK_HANDLED && break_handler) break_handler(SIGNAL_INTERRUPT);
}

}  // namespace

int printf(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    const int n = print_to_stdout(data_block() + STDOUT_BUFFER, pattern, args);
    va_end(args);
    return n;
}

File* fopen(const char* name, const char* mode) {
    if (!mode || mode[0] != 'r') return nullptr;  // the program only reads
    uint16_t len = 0;
    while (name[len]) ++len;
    if (len >= PATH_BUFFER_BYTES) return nullptr;
    uint8_t* free_slot = nullptr;
    for (uint16_t i = 0; i < FILE_SLOTS && !free_slot; ++i)
        if (!slot_open(slot(i))) free_slot = slot(i);
    if (!free_slot) return nullptr;
    uint8_t* path = data_block() + PATH_BUFFER;
    for (uint16_t i = 0; i <= len; ++i) path[i] = uint8_t(name[i]);
    Regs r;
    r.ax = 0x3D00;
    r.dx = PATH_BUFFER;
    r.ds = data_address(0).seg;
    int86(0x21, r);
    if (r.flags & FLAG_CARRY) return nullptr;
    free_slot[0] = low_byte(r.ax);
    free_slot[1] = high_byte(r.ax);
    free_slot[2] = 1;
    return reinterpret_cast<File*>(free_slot);
}

int fclose(File* file) {
    if (!file || !slot_open(slot_bytes(file))) return -1;
    Regs r;
    r.ax = 0x3E00;
    r.bx = slot_handle(slot_bytes(file));
    int86(0x21, r);
    slot_bytes(file)[2] = 0;
    return (r.flags & FLAG_CARRY) ? -1 : 0;
}

uint16_t fileno(File* file) {
    return slot_handle(slot_bytes(file));
}

void exit(int status) {
    for (uint16_t i = 0; i < FILE_SLOTS; ++i)
        if (slot_open(slot(i))) fclose(reinterpret_cast<File*>(slot(i)));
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
    const uint8_t was = break_disposition();
    const SignalHandler previous = was == BREAK_HANDLED   ? break_handler
                                   : was == BREAK_IGNORED ? signal_ignore()
                                                          : signal_default();
    FarPtr vector;
    if (handler == signal_default()) {
        // Back to what DOS had when the program started.
        break_disposition() = BREAK_DEFAULT;
        vector = far_ptr(psp_word(PSP_SAVED_BREAK_VECTOR + 2), psp_word(PSP_SAVED_BREAK_VECTOR));
    } else if (handler == signal_ignore()) {
        break_disposition() = BREAK_IGNORED;
        vector = code_address(break_ignored, Entry::Interrupt);
    } else {
        break_handler = handler;
        break_disposition() = BREAK_HANDLED;
        vector = code_address(break_handled, Entry::Interrupt);
    }
    Regs r;
    r.ax = 0x2523;
    r.dx = vector.off;
    r.ds = vector.seg;
    int86(0x21, r);
    return previous;
}

}  // namespace pc
