/*
 * Opens speexdsp on the first call and resolves its resampler functions into one table, given out
 * only when every listed function was found.
 */
#include "lazy/speexdsp_library.h"

#include "lazy/shared_library.h"

namespace host {

namespace {

SpeexdspLibrary library;

bool load(std::string& error) {
    void* handle = open_shared_library("libspeexdsp.so.1", "speexdsp", error);
    if (!handle) return false;
#define SRND_SPEEXDSP_RESOLVE(name) \
    SRND_RESOLVE_FUNCTION(library, handle, speex_resampler_, "speexdsp", error, name)
    SRND_SPEEXDSP_FUNCTIONS(SRND_SPEEXDSP_RESOLVE)
#undef SRND_SPEEXDSP_RESOLVE
    return true;
}

}  // namespace

const SpeexdspLibrary* load_speexdsp(std::string& error) {
    // Static, because load runs once: a later call after a failure still gets the first reason.
    static std::string load_error;
    static const bool ok = load(load_error);  // once: the library stays for the whole run
    if (!ok) error = load_error;
    return ok ? &library : nullptr;
}

}  // namespace host
