// The host terminal is put back as it was on every way out: the console that changes it registers
// how to restore it; a normal end, an exception, a terminating signal (the run stops at its next
// seam call) and a fatal signal (restored, then the signal goes on to its previous handler) all
// restore it.
#pragma once

#include <cstdint>

namespace host {

using RestoreFn = void (*)();
// Registers what puts the terminal back (null: nothing to do).
void set_terminal_restore(RestoreFn restore);
// Puts the terminal back; only the first call after set_terminal_restore does anything.
void restore_terminal();

// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (nobody reads the output any more) ask the run to stop (see
// quit_signal); SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT restore the terminal and are passed on.
void install_signal_handlers();
// The signal that asked the run to stop, or 0.
int quit_signal();

// What a look at the keyboard (standard input, a terminal) found.
enum class KeyboardLook { Quiet, Keys, HungUp };
// Waits up to `max_wait_ns` for keys; HungUp when the terminal has hung up (its window closed, its
// connection gone), which it then says at every look at once: never look again.
KeyboardLook look_at_keyboard(int64_t max_wait_ns);
// The keyboard's terminal hung up: the person is gone, and the run stops as SIGHUP stops it
// (quit_signal() says SIGHUP from here on, unless a signal came first). A terminal that is not the
// run's controlling terminal sends no SIGHUP; this is how its end is seen.
void note_keyboard_hung_up();
bool keyboard_hung_up();

}  // namespace host
