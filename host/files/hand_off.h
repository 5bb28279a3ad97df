// Waiting between two threads that hand buffers to each other. Two threads that keep pace find
// the next buffer there within microseconds, while a sleep on a futex and the wake-up that ends it
// cost tens of microseconds each on a virtual machine, on both threads: so the waiter looks again
// for a little while before it sleeps. Whoever makes `ready` true does it under `mutex` and then
// notifies `changed`; `ready` itself reads atomics only, since it is also called without the lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace host {

constexpr std::chrono::microseconds HAND_OFF_SPIN{50};

template <class Ready>
void wait_for_hand_off(std::mutex& mutex, std::condition_variable& changed, Ready ready) {
    if (ready()) return;
    const auto until = std::chrono::steady_clock::now() + HAND_OFF_SPIN;
    do {
        for (int i = 0; i < 64; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if (ready()) return;
        }
    } while (std::chrono::steady_clock::now() < until);
    std::unique_lock lock(mutex);
    changed.wait(lock, ready);
}

}  // namespace host
