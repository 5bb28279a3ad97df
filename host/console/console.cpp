/*
 * Builds the console for a mode, owned by the caller; TextConsole serves both Text and Cp437.
 */
#include "host/console/console.h"

#include "host/console/screen.h"
#include "host/console/text.h"

namespace host {

std::unique_ptr<Console> make_console(ConsoleMode mode, bool read_keys) {
    if (mode == ConsoleMode::Screen) return std::make_unique<ScreenConsole>(read_keys);
    return std::make_unique<TextConsole>(mode, read_keys);
}

}  // namespace host
