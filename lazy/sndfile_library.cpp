/*
 * Binds the listed libsndfile functions on first use; the result, good or bad, holds for the run.
 */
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
    return load_once(library, load, error);
}

// Does not trigger the load: called before load_sndfile, it gives a table of null pointers.
const SndfileLibrary& sndfile() {
    return library;
}

}  // namespace host
