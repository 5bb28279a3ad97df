#include "lazy/mysofa_library.h"

#include "lazy/shared_library.h"

namespace host {

namespace {

MysofaLibrary library;

bool load(std::string& error) {
    void* handle = open_shared_library("libmysofa.so.1", "libmysofa", error);
    if (!handle) return false;
#define SRND_MYSOFA_RESOLVE(name) SRND_RESOLVE_FUNCTION(library, handle, mysofa_, "libmysofa", error, name)
    SRND_MYSOFA_FUNCTIONS(SRND_MYSOFA_RESOLVE)
#undef SRND_MYSOFA_RESOLVE
    return true;
}

}  // namespace

const MysofaLibrary* load_mysofa(std::string& error) {
    static std::string load_error;
    static const bool ok = load(load_error);  // once: the library stays for the whole run
    if (!ok) error = load_error;
    return ok ? &library : nullptr;
}

const MysofaLibrary& mysofa() {
    return library;
}

}  // namespace host
