// Waiting between two threads that hand buffers to each other: a few quick looks, then a sleep on
// the condition variable. The waiter does not spin longer: looking for 200 us measured well on an
// idle VM but lost badly on a busy one, where the looking thread held the very core that the thread
// it waited for needed (the speed table's first row took 1 s instead of 0.35 s). The buffers are
// made large instead, so that hand-offs, and their sleeps, are few.
//
// Whoever makes `ready` true does it under `mutex` and then notifies `changed`; `ready` reads
// atomics only, since it is also called without the lock.
#pragma once

#include <condition_variable>
#include <mutex>

namespace host {

constexpr int HAND_OFF_LOOKS = 64;

template <class Ready>
void wait_for_hand_off(std::mutex& mutex, std::condition_variable& changed, Ready ready) {
    for (int i = 0; i < HAND_OFF_LOOKS; ++i) {
        if (ready()) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, ready);
}

}  // namespace host
