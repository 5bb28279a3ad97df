// Two threads that hand buffers to each other: the waiting, and the ring of buffers they share.
//
// Waiting: a few quick looks, then a sleep on the condition variable. The waiter does not spin
// longer: on a busy machine a spinning thread holds the very core that the thread it waits for needs,
// so a spin that pays on an idle machine costs far more than the sleep it saves. The buffers are made
// large instead, so that hand-offs, and their sleeps, are few (docs/performance.md has the figures).
//
// Whoever makes `ready` true does it under `mutex` and then notifies `changed`; `ready` reads
// atomics only, since it is also called without the lock.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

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

// A fixed ring of slots between one producing thread and one consuming thread, each slot reused:
// the producer fills the slot fill() gives and hands it over; the consumer takes the slots in that
// order and gives each back when it is done with it. The producer waits while every slot is handed
// over and not yet given back, so memory stays at the ring's however far ahead it runs. (The audio
// worker's queue of spans and a file's writes made behind the caller are both built on it.)
template <class T>
class HandOffRing {
  public:
    explicit HandOffRing(size_t slots) : slots_(std::max<size_t>(slots, 1)) {}
    HandOffRing(const HandOffRing&) = delete;
    HandOffRing& operator=(const HandOffRing&) = delete;

    // Every slot, to set up before the threads start.
    std::vector<T>& slots() { return slots_; }

    // The producer's side: the slot to fill next, once the consumer has given it back; it stays the
    // producer's until hand_over().
    T& fill() {
        wait_for_hand_off(mutex_, space_, [this] { return produced_ - consumed_ < slots_.size(); });
        return slots_[produced_ % slots_.size()];
    }
    void hand_over() { bump(produced_, work_); }
    // Nothing more comes: take() gives what is handed over, then null.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        work_.notify_one();
    }
    // Waits until the consumer has given back every slot handed over.
    void wait_until_all_given_back() {
        wait_for_hand_off(mutex_, space_, [this] { return consumed_ == produced_; });
    }

    // The consumer's side: the next slot handed over, waiting for it; null once the ring is
    // closed and every slot taken. Each slot taken is given back before the next is taken.
    T* take() {
        wait_for_hand_off(mutex_, work_, [this] { return consumed_ < produced_ || closed_; });
        // (Closed, it is still emptied first.)
        return consumed_ < produced_ ? &slots_[consumed_ % slots_.size()] : nullptr;
    }
    void give_back() { bump(consumed_, space_); }

  private:
    void bump(std::atomic<size_t>& count, std::condition_variable& changed) {
        {
            std::lock_guard lock(mutex_);
            ++count;
        }
        changed.notify_one();
    }

    std::vector<T> slots_;
    // Slots handed over and given back since the start: the producer fills slot produced_ % size,
    // the consumer empties consumed_ % size. Changed under the mutex, read without it too.
    std::atomic<size_t> produced_ = 0, consumed_ = 0;
    std::atomic<bool> closed_ = false;
    std::mutex mutex_;
    std::condition_variable space_, work_;  // a slot given back; a slot handed over, or closed
};

}  // namespace host
