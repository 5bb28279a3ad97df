/*
 * Keeps a timer going that syncs the sound source and then rearms itself, aimed LEAD_NS before a
 * device pull when one can be predicted.
 */
#include "host/audio/pacer.h"

#include <algorithm>

namespace host {

namespace {
// A step right after another one would find nothing new to hand over.
constexpr emu::TimeNs SHORTEST_WAIT_NS = 1'000'000;
}  // namespace

emu::TimeNs next_pace_in_ns(const NextPull& next_pull, emu::TimeNs period_ns) {
    if (!next_pull) return period_ns;
    // Asking for a pull at least 4 ms away leaves 1 ms or more once the lead is taken off: a pull
    // in 10 ms gives a wait of 7 ms.
    const emu::TimeNs pull = next_pull(LEAD_NS + SHORTEST_WAIT_NS);
    return pull < 0 ? period_ns : pull - LEAD_NS;
}

AudioPacer::AudioPacer(emu::Machine& m, emu::TonaluxCard& card, emu::TimeNs period_ns, NextPull next_pull)
    : AudioPacer(
          m, [&card] { card.sync(); }, period_ns, std::move(next_pull)) {}

AudioPacer::AudioPacer(emu::Machine& m, std::function<void()> sync, emu::TimeNs period_ns, NextPull next_pull)
    : m_(m),
      sync_(std::move(sync)),
      period_ns_(period_ns),
      next_pull_(std::move(next_pull)),
      timer_(m.scheduler, "audio pacer", [this] { fire(); }) {
    // A period of zero or less leaves the timer unarmed, so fire() never runs.
    if (period_ns_ > 0) timer_.schedule_at(m_.now() + period_ns_);
}

void AudioPacer::fire() {
    sync_();
    timer_.schedule_at(m_.now() + next_pace_in_ns(next_pull_, period_ns_));
}

}  // namespace host
