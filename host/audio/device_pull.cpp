/*
 * Serves one device pull by asking the policy for a plan, carrying it out on the ring and
 * reporting the shortfall back, which steers the next plan.
 */
#include "host/audio/device_pull.h"

#include <algorithm>

namespace host {

PullResult serve_pull(AudioRing& ring, PullPace& pace, LatePolicy& policy, int64_t now_ns, float* out,
                      size_t frames) {
    const size_t waiting = ring.size();
    // Read before pull() notes this pull, so the answer rests on earlier pulls only.
    const bool foreseen = pace.foresees();
    pace.pull(now_ns, frames, waiting);
    const LatePolicy::Plan plan = policy.plan(waiting, frames, foreseen);
    PullResult r;
    if (plan.hold) {
        std::fill(out, out + ring.channels() * frames, 0.0f);
        return r;
    }
    r.late = plan.skip > 0 ? ring.skip(plan.skip) : 0;
    r.silent = drain_or_silence(ring, out, frames);
    policy.drained(r.silent);
    return r;
}

}  // namespace host
