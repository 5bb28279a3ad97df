#include "host/version.h"

#include <CLI/Version.hpp>

#define NCURSES_NOMACROS
#include <ncursesw/curses.h>

#ifndef SRND_VERSION
#define SRND_VERSION "unknown"
#endif
// The versions pkg-config found when srnd was built (CMakeLists.txt).
#ifndef SDL_BUILT
#define SDL_BUILT "?"
#define CAIRO_BUILT "?"
#define SNDFILE_BUILT "?"
#define FFTW_BUILT "?"
#define MYSOFA_BUILT "?"
#endif

namespace host {

std::string version_text() {
    std::string text = std::string("srnd ") + SRND_VERSION + "\n";
    text += std::string("  ") + curses_version() + " (screen console)\n";
    text += std::string("  CLI11 ") + CLI11_VERSION + " (command line)\n";
    // The libraries a run loads only when it needs them (lazy/) are named by the versions srnd was
    // built with: loading them here would cost fifty shared libraries and a few milliseconds.
    text += "built with, and loaded only by a run that needs them:\n";
    text += "  SDL " SDL_BUILT " (audio device, game controllers, the window)\n";
    text += "  cairo " CAIRO_BUILT " (--plot pictures)\n";
    text += "  libsndfile " SNDFILE_BUILT " (--line-in, rawconv)\n";
    text += "  FFTW " FFTW_BUILT " (headphones' long responses)\n";
    text += "  libmysofa " MYSOFA_BUILT " (headphones' SOFA file)\n";
    text += "  libx86emu (the processor core of --exec; the library tells no version)\n";
    return text;
}

}  // namespace host
