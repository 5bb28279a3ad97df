#include "host/audio/pull_pace.h"

#include <algorithm>
#include <cmath>

namespace host {

PullPace::PullPace(uint32_t rate_hz, size_t period_frames, size_t margin_frames)
    : rate_hz_(rate_hz),
      margin_frames_(margin_frames),
      period_ns_(rate_hz ? int64_t(period_frames) * 1'000'000'000 / int64_t(rate_hz) : 0) {}

void PullPace::start_line() {
    s0_ = st_ = sf_ = stt_ = stf_ = 0;
    line_span_s_ = 0;
}

void PullPace::pull(int64_t now_ns, size_t frames, size_t waiting) {
    const int64_t gap = last_ns_ != 0 ? now_ns - last_ns_ : -1;
    const bool paced = gap > period_ns_ / 2 && gap < 2 * period_ns_;
    if (paced) every_ns_ = every_ns_ ? (7 * every_ns_ + gap) / 8 : gap;

    // A stall ends the line. A quick pull while the line is young (the device filling its buffer)
    // ends it too, and the next pull, on the device's own pace again, starts the new one.
    const bool young = line_span_s_ * 1e9 < double(BURST_PERIODS * period_ns_);
    const bool burst = gap >= 0 && !paced && gap < 2 * period_ns_ && young;
    if (gap < 0 || gap >= 2 * period_ns_ || burst || !on_line_) {
        start_line();
    } else {
        // The older points move back by this gap and the last pull's frames, and weigh less.
        const double dt = double(gap) / 1e9, df = double(last_frames_);
        const double keep = std::exp(-dt / RATE_MEMORY_S);
        stt_ = keep * (stt_ - 2 * dt * st_ + dt * dt * s0_);
        stf_ = keep * (stf_ - df * st_ - dt * sf_ + dt * df * s0_);
        st_ = keep * (st_ - dt * s0_);
        sf_ = keep * (sf_ - df * s0_);
        s0_ *= keep;
        line_span_s_ += dt;
    }
    on_line_ = !burst;
    if (on_line_) s0_ += 1;  // this pull, at (0, 0)
    last_ns_ = now_ns;
    last_frames_ = frames;

    const double spread = s0_ * stt_ - st_ * st_;
    if (line_span_s_ > 0 && spread > 0 && line_span_s_ >= std::min(drift_span_s_, SETTLED_S)) {
        const double rate = (s0_ * stf_ - st_ * sf_) / spread;
        drift_ = std::clamp(rate / double(rate_hz_), 1 - MAX_RATE_ERROR, 1 + MAX_RATE_ERROR);
        drift_span_s_ = line_span_s_;
    }
    // More waiting than wanted: a little fewer frames until it is down, and the other way.
    const double excess = double(waiting) - double(frames + margin_frames_);
    const double nudge =
        std::clamp(-excess / (double(rate_hz_) * FILL_TIME_CONSTANT_S), -MAX_NUDGE, MAX_NUDGE);
    stretch_ = drift_ * (1 + nudge);
}

int64_t PullPace::line_next_ns() const {
    if (!foresees()) return 0;
    // The line f = a + r t through the pulls, t from the newest: the next pull comes when the
    // newest pull's frames have been played.
    const double spread = s0_ * stt_ - st_ * st_;
    const double r = (s0_ * stf_ - st_ * sf_) / spread;
    const double a = (sf_ - r * st_) / s0_;
    if (!(r > 0)) return 0;
    const double in_s = (double(last_frames_) - a) / r;
    return in_s > 0 && in_s < 2e-9 * double(period_ns_) ? last_ns_ + int64_t(in_s * 1e9) : 0;
}

int64_t PullPace::last_next_ns() const {
    return last_ns_ == 0 ? 0 : last_ns_ + (every_ns_ > 0 ? every_ns_ : period_ns_);
}

int64_t PullPace::next_pull_ns() const {
    const int64_t line = line_next_ns();
    return line != 0 ? line : last_next_ns();
}

int64_t next_pull_in_ns(int64_t next_pull_ns, int64_t every_ns, int64_t now_ns, int64_t at_least_ns) {
    if (next_pull_ns == 0 || every_ns <= 0) return -1;
    const int64_t in = next_pull_ns - now_ns;
    if (in >= at_least_ns) return in;
    return in + (at_least_ns - in + every_ns - 1) / every_ns * every_ns;  // passed or too near: a later one
}

}  // namespace host
