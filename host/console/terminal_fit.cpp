#include "host/console/terminal_fit.h"

#include <unistd.h>

#include <cstdlib>

// (term.h names every capability as a macro: kept to this file.)
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace host {

bool screen_console_fits(std::string& why) {
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
        why = "TERM is not set";
        return false;
    }
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != OK) {
        why = "TERM=" + std::string(term) + " is not a terminal that terminfo knows";
        return false;
    }
    const char* cup = tigetstr("cup");
    // (char*)-1 is terminfo's answer for a name that is not a string capability.
    const bool moves_cursor = cup && cup != reinterpret_cast<char*>(-1);  // NOLINT(performance-no-int-to-ptr)
    del_curterm(cur_term);
    if (!moves_cursor) {
        why = "TERM=" + std::string(term) + " cannot move its cursor";
        return false;
    }
    return true;
}

}  // namespace host
