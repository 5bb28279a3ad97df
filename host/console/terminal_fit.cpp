#include "host/console/terminal_fit.h"

#include <unistd.h>

#include <cstdlib>

// (term.h names every capability as a macro: kept to this file.)
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace host {

std::string screen_console_unfit() {
    const char* term = std::getenv("TERM");
    if (!term || !*term) return "TERM is not set";
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != OK)
        return "TERM=" + std::string(term) + " is not a terminal that terminfo knows";
    const char* cup = tigetstr("cup");
    const bool moves_cursor = cup && cup != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    if (!moves_cursor) return "TERM=" + std::string(term) + " cannot move its cursor";
    return "";
}

}  // namespace host
