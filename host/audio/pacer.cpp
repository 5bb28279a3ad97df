#include "host/audio/pacer.h"

#include <algorithm>

namespace host {

emu::TimeNs pacing_ns(emu::TimeNs device_period_ns) {
    return std::min(device_period_ns, PACE_NS);
}

AudioPacer::AudioPacer(emu::Machine& m, emu::TonaluxCard& card, emu::TimeNs period_ns)
    : m_(m), card_(card), period_ns_(period_ns), timer_(m.scheduler, "audio pacer", [this] { fire(); }) {
    if (period_ns_ > 0) timer_.schedule_at(m_.now() + period_ns_);
}

void AudioPacer::fire() {
    card_.sync();
    timer_.schedule_at(m_.now() + period_ns_);
}

}  // namespace host
