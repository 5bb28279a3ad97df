// libx86emu, the processor core of --exec, loaded when a core is first made: a run of the host
// build never loads it. Only its header is built in. (The machine's emu/cpu takes it from here: the
// loader is the one for every library loaded on demand, and needs nothing above it.)
#pragma once

extern "C" {
#include <x86emu.h>
}

#include <string>

namespace host {

// The libx86emu functions the core uses, by their full names (one of them would be `new`).
// clang-format off
#define SRND_X86EMU_FUNCTIONS(X)                                                                       \
    X(x86emu_new) X(x86emu_done) X(x86emu_set_memio_handler) X(x86emu_set_intr_handler)               \
    X(x86emu_set_code_handler) X(x86emu_set_seg_register) X(x86emu_stop) X(x86emu_run)
// clang-format on

struct X86emuLibrary {
#define SRND_X86EMU_POINTER(name) \
    decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses): a name
    SRND_X86EMU_FUNCTIONS(SRND_X86EMU_POINTER)
#undef SRND_X86EMU_POINTER
};

// libx86emu, loaded on the first call; null with the reason in `error` when it cannot be loaded.
const X86emuLibrary* load_x86emu(std::string& error);
// libx86emu after load_x86emu has succeeded.
const X86emuLibrary& x86emu();

}  // namespace host
