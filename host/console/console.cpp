/*
 * Makes the console for a mode; when a window cannot open, the caller's second choice is made
 * instead, or none, with the reason.
 */
#include "host/console/console.h"

#include "host/console/screen.h"
#include "host/console/text.h"
#include "host/console/window.h"

namespace host {

std::unique_ptr<Console> make_console(ConsoleMode mode, bool read_keys, ConsoleMode without_window,
                                      std::string* error) {
    if (mode == ConsoleMode::Window) {
        auto window = std::make_unique<WindowConsole>(read_keys);
        std::string why;
        if (window->open(why)) return window;
        if (without_window == ConsoleMode::Window) {
            if (error) *error = why;
            return nullptr;
        }
        // Reached only after a window failed to open: its reason is dropped, and the second choice
        // is made below.
        mode = without_window;
    }
    if (mode == ConsoleMode::Screen) return std::make_unique<ScreenConsole>(read_keys);
    return std::make_unique<TextConsole>(mode, read_keys);
}

}  // namespace host
