#include "host/console/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace host {

namespace {

std::atomic<RestoreFn> restore_fn{nullptr};
volatile std::sig_atomic_t quit_requested = 0;
bool hung_up = false;

constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous_fatal[sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]];

void on_quit_signal(int sig) {
    // A later signal overwrites an earlier one.
    quit_requested = sig;
}

void on_fatal_signal(int sig) {
    restore_terminal();
    for (size_t i = 0; i < sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]; ++i)
        if (FATAL_SIGNALS[i] == sig) sigaction(sig, &previous_fatal[i], nullptr);
    // Delivered again on return (a fault re-executes; a raised signal is pending), now to the
    // handler that was there before ours (the sanitizer's, or the default).
    std::raise(sig);
}

}  // namespace

void set_terminal_restore(RestoreFn restore) {
    restore_fn.store(restore);
}

void restore_terminal() {
    // The slot is emptied before the call, so a fatal signal during the restore finds null and
    // does not start it again.
    if (RestoreFn f = restore_fn.exchange(nullptr)) f();
}

void install_signal_handlers() {
    static bool installed = false;
    // A second pass would save on_fatal_signal as its own previous handler, and a fatal signal
    // would keep coming back to it.
    if (installed) return;
    installed = true;
    struct sigaction quit {};
    quit.sa_handler = on_quit_signal;
    sigemptyset(&quit.sa_mask);
    for (int sig : QUIT_SIGNALS) sigaction(sig, &quit, nullptr);
    struct sigaction fatal {};
    fatal.sa_handler = on_fatal_signal;
    sigemptyset(&fatal.sa_mask);
    for (size_t i = 0; i < sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]; ++i)
        sigaction(FATAL_SIGNALS[i], &fatal, &previous_fatal[i]);
}

int quit_signal() {
    return quit_requested;
}

KeyboardLook look_at_keyboard(int64_t max_wait_ns) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const timespec wait{time_t(max_wait_ns / 1'000'000'000), long(max_wait_ns % 1'000'000'000)};
    if (ppoll(&fd, 1, &wait, nullptr) <= 0) return KeyboardLook::Quiet;
    // A hung-up terminal is also "readable" (a read gives its end): the hang-up is what counts.
    if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) return KeyboardLook::HungUp;
    return KeyboardLook::Keys;
}

void note_keyboard_hung_up() {
    hung_up = true;
    if (!quit_requested) quit_requested = SIGHUP;
}

bool keyboard_hung_up() {
    return hung_up;
}

}  // namespace host
