#include "host/audio/late_policy.h"

#include <algorithm>

namespace host {

LatePolicy::LatePolicy(size_t period_frames, size_t margin_frames, size_t slack_frames, unsigned window_pulls)
    : period_frames_(period_frames),
      margin_frames_(margin_frames),
      slack_frames_(slack_frames),
      window_pulls_(window_pulls ? window_pulls : 1) {}

LatePolicy::Plan LatePolicy::plan(size_t waiting, size_t frames, bool foreseen) {
    Plan p;
    if (!started_) {
        foreseen_in_a_row_ = foreseen ? foreseen_in_a_row_ + 1 : 0;
        const bool enough = waiting >= std::min(frames, period_frames_);
        if (!enough || (foreseen_in_a_row_ < FORESEEN_PULLS && holds_ < START_HOLDS)) {
            if (enough) ++holds_;
            p.hold = true;
            return p;
        }
        started_ = true;
        behind_ = true;  // what came before the newest period and the margin was played longer ago
    }
    // Behind: down to this pull and the margin.
    if (behind_ && waiting > frames + margin_frames_) p.skip = waiting - frames - margin_frames_;
    // Beyond this pull and the slack, what has waited at every pull of the window is dropped.
    least_waiting_ = std::min(least_waiting_, waiting - p.skip);
    if (++pulls_seen_ == window_pulls_) {
        const size_t wanted = frames + slack_frames_;
        if (least_waiting_ > wanted) p.skip += least_waiting_ - wanted;
        least_waiting_ = SIZE_MAX;
        pulls_seen_ = 0;
    }
    return p;
}

void LatePolicy::drained(size_t silent) {
    behind_ = silent > 0;
}

}  // namespace host
