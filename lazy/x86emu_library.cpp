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
    return load_once(library, load, error);
}

const X86emuLibrary& x86emu() {
    return library;
}

}  // namespace host
