#include "host/version.h"

#include <CLI/Version.hpp>

#include "lazy/sdl_library.h"
#include "lazy/sndfile_library.h"

#define NCURSES_NOMACROS
#include <ncursesw/curses.h>

#ifndef SRND_VERSION
#define SRND_VERSION "unknown"
#endif

namespace host {

std::string version_text() {
    SDL_version built{}, loaded{};
    SDL_VERSION(&built);
    auto dotted = [](const SDL_version& v) {
        return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    };
    // SDL is loaded for this, as it is when a device is opened; without it the line says so.
    std::string sdl_error;
    std::string sdl_loaded = "not loadable";
    if (const SdlLibrary* s = load_sdl(sdl_error)) {
        s->GetVersion(&loaded);
        sdl_loaded = dotted(loaded);
    }
    std::string sndfile_error;
    const SndfileLibrary* sf = load_sndfile(sndfile_error);
    const std::string sndfile_loaded = sf ? sf->version_string() : "libsndfile not loadable";
    return std::string("srnd ") + SRND_VERSION + "\n" + "  " + curses_version() + " (screen console)\n" +
           "  SDL " + sdl_loaded + " (audio device, game controllers; built with " + dotted(built) + ")\n" +
           "  " + sndfile_loaded + " (WAV files, --line-in, rawconv)\n" + "  CLI11 " + CLI11_VERSION +
           " (command line)\n" + "  libx86emu (the processor core of --exec; the library tells no version)\n";
}

}  // namespace host
