#include "host/console/window_x11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#include <poll.h>

#include <cstdlib>
#include <ctime>

namespace host {

namespace {

// SDL's X11 driver wakes a waiting SDL_WaitEventTimeout by an event sent to the window on a second
// connection to the X server. When a key (ESC) comes during such a wait, that event may reach the
// server only after the window is gone at the end of the run, and Xlib's default handler ends the
// process (status 1) for the BadWindow of a late wake-up. Such errors are let go; every other one
// goes to the handler there was. The handler must be in place before SDL's video starts: SDL keeps
// the handler it found and puts it back when its video ends, before it closes that second
// connection, which is where the late error is read.
using XErrorHandler = int (*)(Display*, XErrorEvent*);
XErrorHandler previous_x_errors = nullptr;

int x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previous_x_errors ? previous_x_errors(display, error) : 0;
}

}  // namespace

void let_late_x11_wakeups_go() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;  // no X server: SDL's video is another driver's
    // The X library SDL is going to load; kept loaded, so that the handler stays where SDL finds it.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
    if (!x11) return;
    auto set_handler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
    if (set_handler) previous_x_errors = set_handler(x_error);
}

int x11_connection_of(SDL_Window* window) {
    // From the SDL already loaded (its system part is kept out of lazy/sdl_library.h, whose
    // includers would get Xlib's macros with it).
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return -1;
    auto wm_info = reinterpret_cast<decltype(&SDL_GetWindowWMInfo)>(dlsym(library, "SDL_GetWindowWMInfo"));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool x11 = wm_info && wm_info(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
    dlclose(library);
    return x11 ? ConnectionNumber(info.info.x11.display) : -1;  // (a field of the display: no call)
}

bool wait_readable(int fd, int64_t ns) {
    pollfd connection{fd, POLLIN, 0};
    const timespec timeout{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    return ppoll(&connection, 1, &timeout, nullptr) != 0;
}

}  // namespace host
