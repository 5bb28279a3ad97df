/*
 * Resamples interleaved frames by sliding a four-frame window over the input and evaluating a
 * cubic between the middle two at each output position. history_ and phase_ carry the window and
 * the fractional position from one process() call to the next, so a stream may be cut into blocks
 * anywhere. The setters leave both alone and only change step_; reset() clears both but keeps the
 * rates.
 */
#include "host/dsp/cubic_resampler.h"

#include <algorithm>

namespace host {

CubicResampler::CubicResampler(unsigned channels, uint32_t in_hz, uint32_t out_hz)
    : channels_(channels), history_(4 * size_t(channels), 0.0f) {
    set_rates(in_hz, out_hz);
}

void CubicResampler::set_rates(uint32_t in_hz, uint32_t out_hz) {
    if (in_hz == 0 || out_hz == 0) return;
    in_hz_ = in_hz;
    out_hz_ = out_hz;
    step_ = double(in_hz) / (double(out_hz) * stretch_);
}

void CubicResampler::set_stretch(double stretch) {
    // Negated so that NaN is refused too.
    if (!(stretch > 0)) return;
    stretch_ = stretch;
    step_ = double(in_hz_) / (double(out_hz_) * stretch_);
}

void CubicResampler::reset() {
    std::fill(history_.begin(), history_.end(), 0.0f);
    phase_ = 0;
}

void CubicResampler::process(const float* in, size_t count, std::vector<float>& out) {
    if (count == 0) return;
    const size_t ch = channels_;
    // The last three frames before these and these, in one run: each output reads four in a row.
    frames_.resize((3 + count) * ch);
    std::copy(history_.begin() + ptrdiff_t(ch), history_.end(), frames_.begin());
    std::copy_n(in, count * ch, frames_.begin() + ptrdiff_t(3 * ch));
    // At most one output more than the span over the step.
    const size_t base = out.size();
    out.resize(base + (size_t(double(count) / step_) + 2) * ch);
    float* o = out.data() + base;
    for (size_t i = 0; i < count; ++i) {
        const float* x = frames_.data() + i * ch;  // the four frames, oldest first
        // Phases of 1 or more skip inputs: with step 2, one input emits at phase 0 and leaves 1,
        // so the next emits nothing.
        for (; phase_ < 1.0; phase_ += step_) {
            const float t = float(phase_);
            for (size_t c = 0; c < ch; ++c) {
                const float x0 = x[c], x1 = x[ch + c], x2 = x[2 * ch + c], x3 = x[3 * ch + c];
                const float c1 = 0.5f * (x2 - x0);
                const float c2 = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
                const float c3 = 0.5f * (x3 - x0) + 1.5f * (x1 - x2);
                *o++ = ((c3 * t + c2) * t + c1) * t + x1;
            }
        }
        phase_ -= 1.0;
    }
    out.resize(size_t(o - out.data()));
    // Even a count of 1 leaves four frames to copy, since frames_ holds 3 + count.
    std::copy(frames_.end() - ptrdiff_t(4 * ch), frames_.end(), history_.begin());
}

}  // namespace host
