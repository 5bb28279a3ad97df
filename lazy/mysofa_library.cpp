/*
 * Opens libmysofa once and fills a table with its functions, which load_mysofa hands out on
 * success and mysofa() returns without any check.
 */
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
    return load_once(library, load, error);
}

// Before a successful load, pointers in the table can be null.
const MysofaLibrary& mysofa() {
    return library;
}

}  // namespace host
