/*
 * Fills one shared table of SDL function pointers from the library opened at run time. The first
 * load_sdl call does the work and later calls get the same outcome, failure text included; sdl()
 * hands out the table unchecked, so load_sdl must have succeeded before.
 */
#include "host/sdl/sdl_library.h"

#include <dlfcn.h>

namespace host {

namespace {

SdlLibrary library;
std::string load_error;

bool load(std::string& error) {
    // The runtime library of SDL 2 on every Linux distribution.
    void* handle = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = std::string("cannot load SDL 2: ") + (why ? why : "libSDL2-2.0.so.0 not found");
        return false;
    }
// Each listed name is looked up with "SDL_" in front, so GetVersion resolves SDL_GetVersion; one
// missing symbol fails the load.
#define SRND_SDL_RESOLVE(name)                                                                  \
    library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, "SDL_" #name));     \
    if (!library.name) {                                                                        \
        error = "cannot load SDL 2: its library has no SDL_" #name;                             \
        return false;                                                                           \
    }
    SRND_SDL_FUNCTIONS(SRND_SDL_RESOLVE)
#undef SRND_SDL_RESOLVE
    return true;
}

}  // namespace

const SdlLibrary* load_sdl(std::string& error) {
    static const bool ok = load(load_error);  // once: the library stays for the whole run

    if (!ok) error = load_error;
    return ok ? &library : nullptr;
}

const SdlLibrary& sdl() { return library; }

}  // namespace host
