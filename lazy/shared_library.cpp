/*
 * Wraps dlopen and dlsym so that a failure gives null and a readable reason in error, which
 * success leaves untouched.
 */
#include "lazy/shared_library.h"

#include <dlfcn.h>

namespace host {

void* open_shared_library(const char* soname, const char* what, std::string& error) {
    // RTLD_NOW binds functions here, so an unresolved one fails the load rather than a later call.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = std::string("cannot load ") + what + ": " + (why ? why : soname);
    }
    return handle;
}

void* library_symbol(void* library, const char* symbol, const char* what, std::string& error) {
    void* at = ::dlsym(library, symbol);
    if (!at) error = std::string("cannot load ") + what + ": its library has no " + symbol;
    return at;
}

}  // namespace host
