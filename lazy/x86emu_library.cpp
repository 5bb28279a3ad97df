#include "lazy/x86emu_library.h"

#include "lazy/shared_library.h"

namespace host {

namespace {

X86emuLibrary library;

bool load(std::string& error) {
    void* handle = open_shared_library("libx86emu.so.3", "libx86emu", error);
    if (!handle) return false;
#define SRND_X86EMU_RESOLVE(name) SRND_RESOLVE_FUNCTION(library, handle, , "libx86emu", error, name)
    SRND_X86EMU_FUNCTIONS(SRND_X86EMU_RESOLVE)
#undef SRND_X86EMU_RESOLVE
    return true;
}

}  // namespace

const X86emuLibrary* load_x86emu(std::string& error) {
    static std::string load_error;
    static const bool ok = load(load_error);  // once: the library stays for the whole run
    if (!ok) error = load_error;
    return ok ? &library : nullptr;
}

const X86emuLibrary& x86emu() {
    return library;
}

}  // namespace host
