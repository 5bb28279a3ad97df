#include "lazy/sndfile_library.h"

#include "lazy/shared_library.h"

namespace host {

namespace {

SndfileLibrary library;

bool load(std::string& error) {
    void* handle = open_shared_library("libsndfile.so.1", "libsndfile", error);
    if (!handle) return false;
#define SRND_SNDFILE_RESOLVE(name) SRND_RESOLVE_FUNCTION(library, handle, sf_, "libsndfile", error, name)
    SRND_SNDFILE_FUNCTIONS(SRND_SNDFILE_RESOLVE)
#undef SRND_SNDFILE_RESOLVE
    return true;
}

}  // namespace

const SndfileLibrary* load_sndfile(std::string& error) {
    static std::string load_error;
    static const bool ok = load(load_error);  // once: the library stays for the whole run
    if (!ok) error = load_error;
    return ok ? &library : nullptr;
}

const SndfileLibrary& sndfile() {
    return library;
}

}  // namespace host
