// Waiting between two threads that hand buffers to each other. Two threads that keep pace find
// the next buffer there within microseconds, while a sleep on a futex and the wake-up that ends it
// cost tens of microseconds each on a virtual machine, on both threads: so the waiter looks again
// for a little while before it sleeps. Only while buffers come that fast, though: after a long
// sleep (a run in real time hands over a buffer every tenth of a second or so) the next wait
// sleeps at once, and looking again is only taken up after a short sleep.
//
// Whoever makes `ready` true does it under `mutex` and then notifies `changed`; `ready` reads
// atomics only, since it is also called without the lock. `spin` is the waiter's own (one a thread
// and a side of a hand-off), true to begin with.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace host {

// How long the waiter keeps looking: one round of quick looks only. Looking for 200 us measured
// well on an idle VM but lost badly on a busy one, where the looking thread held the very core that
// the thread it waited for needed (the speed table's first row took 1 s instead of 0.35 s); the
// buffers are made large instead, so that hand-offs, and their sleeps, are few.
constexpr std::chrono::microseconds HAND_OFF_SPIN{0};
constexpr std::chrono::microseconds HAND_OFF_LONG_SLEEP{2000};

template <class Ready>
void wait_for_hand_off(std::mutex& mutex, std::condition_variable& changed, Ready ready, bool& spin) {
    if (ready()) return;
    using Clock = std::chrono::steady_clock;
    if (spin) {
        const auto until = Clock::now() + HAND_OFF_SPIN;
        do {
            for (int i = 0; i < 64; ++i) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
                if (ready()) return;
            }
        } while (Clock::now() < until);
    }
    const auto slept_from = Clock::now();
    std::unique_lock lock(mutex);
    changed.wait(lock, ready);
    spin = Clock::now() - slept_from < HAND_OFF_LONG_SLEEP;
}

}  // namespace host
