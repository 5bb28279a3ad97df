// One pull of an audio device's callback, whatever clock it is on: the pull noted (PullPace), what
// is late dropped (LatePolicy), the ring drained into the device's buffer and silence for what it
// lacks. AudioDevice's callback is this with the steady clock; a test drives it with its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/audio/late_policy.h"
#include "host/audio/pull_pace.h"
#include "host/audio/ring.h"

namespace host {

struct PullResult {
    size_t late = 0;    // frames dropped as late before the drain
    size_t silent = 0;  // frames of silence played for want of frames, once playing
};

PullResult serve_pull(AudioRing& ring, PullPace& pace, LatePolicy& policy, int64_t now_ns, float* out,
                      size_t frames);

}  // namespace host
