/*
 * Loads SDL 2 at run time into one shared table; load_sdl reports failure, while sdl() hands out
 * the table unchecked.
 */
#include "lazy/sdl_library.h"

#include "lazy/shared_library.h"

namespace host {

namespace {

SdlLibrary library;

bool load(std::string& error) {
    // The runtime library of SDL 2 on every Linux distribution.
    void* handle = open_shared_library("libSDL2-2.0.so.0", "SDL 2", error);
    if (!handle) return false;
// The entry GetError looks up SDL_GetError and fills library.GetError; a missing symbol makes load
// return false.
#define SRND_SDL_RESOLVE(name) SRND_RESOLVE_FUNCTION(library, handle, SDL_, "SDL 2", error, name)
    SRND_SDL_FUNCTIONS(SRND_SDL_RESOLVE)
#undef SRND_SDL_RESOLVE
    return true;
}

}  // namespace

const SdlLibrary* load_sdl(std::string& error) {
    return load_once(library, load, error);
}

const SdlLibrary& sdl() {
    return library;
}

}  // namespace host
