/*
 * Keeps the earliest due time of the registered timers cached in next_due_, and runs those that
 * fall due in time order, with now_ moved up to each due time before its callback.
 */
#include "emu/scheduler.h"

#include <algorithm>

namespace emu {

Timer::Timer(Scheduler& scheduler, std::string name, std::function<void()> fire)
    : scheduler_(scheduler), name_(std::move(name)), fire_(std::move(fire)) {
    scheduler_.timers_.push_back(this);
}

Timer::~Timer() {
    auto& v = scheduler_.timers_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    scheduler_.recompute();
}

void Timer::schedule_at(TimeNs at) {
    due_ = at;
    wake_ = at;
    // An earlier time is the new minimum at once; otherwise this timer may have held the old
    // minimum, so all are scanned.
    if (at < scheduler_.next_due_)
        scheduler_.set_next_due(at);
    else
        scheduler_.recompute();
}

const Timer* Scheduler::next_timer() const {
    const Timer* best = nullptr;
    for (const Timer* t : timers_)
        if (t->due_ != NEVER && (!best || t->due_ < best->due_)) best = t;
    return best;
}

TimeNs Scheduler::next_wake() const {
    TimeNs wake = NEVER;
    for (const Timer* t : timers_) wake = std::min(wake, t->wake_);
    return wake;
}

void Scheduler::recompute() {
    TimeNs next = NEVER;
    for (const Timer* t : timers_) next = std::min(next, t->due_);
    set_next_due(next);
}

void Scheduler::run_timers_to(TimeNs t) {
    while (next_due_ <= t) {
        Timer* first = nullptr;
        // On equal due times the timer constructed first runs first.
        for (Timer* timer : timers_)
            if (!first || timer->due_ < first->due_) first = timer;
        // An overdue timer runs without moving time back.
        if (first->due_ > now_) now_ = first->due_;
        // Disarmed before firing, so that a callback's own rescheduling survives.
        first->due_ = first->wake_ = NEVER;
        recompute();
        first->fire_();
    }
    if (t > now_) now_ = t;
}

}  // namespace emu
