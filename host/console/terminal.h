// The host terminal is put back as it was on every way out: the console that changes it registers
// how to restore it; a normal end, an exception, a terminating signal (the run stops at its next
// seam call) and a fatal signal (restored, then the signal goes on to its previous handler) all
// restore it.
#pragma once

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

}  // namespace host
