/*
 * Fills one table of function pointers from two shared libraries, cairo and then fontconfig; a
 * missing library or function fails the whole load, and load_once keeps that answer for later
 * calls.
 */
#include "lazy/cairo_library.h"

#include "lazy/shared_library.h"

namespace host {

namespace {

CairoLibrary library;

bool load(std::string& error) {
    void* cairo = open_shared_library("libcairo.so.2", "cairo", error);
    if (!cairo) return false;
#define SRND_CAIRO_RESOLVE(name) SRND_RESOLVE_FUNCTION(library, cairo, cairo_, "cairo", error, name)
    SRND_CAIRO_FUNCTIONS(SRND_CAIRO_RESOLVE)
#undef SRND_CAIRO_RESOLVE
    void* fontconfig = open_shared_library("libfontconfig.so.1", "fontconfig", error);
    if (!fontconfig) return false;
    // With an empty prefix the symbol looked up is FcFini itself.
    SRND_RESOLVE_FUNCTION(library, fontconfig, , "fontconfig", error, FcFini)
    return true;
}

}  // namespace

const CairoLibrary* load_cairo(std::string& error) {
    return load_once(library, load, error);
}

}  // namespace host
