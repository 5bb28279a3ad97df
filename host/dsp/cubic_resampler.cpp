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
    if (!(stretch > 0)) return;
    stretch_ = stretch;
    step_ = double(in_hz_) / (double(out_hz_) * stretch_);
}

void CubicResampler::reset() {
    std::fill(history_.begin(), history_.end(), 0.0f);
    phase_ = 0;
}

void CubicResampler::process(const float* in, size_t count, std::vector<float>& out) {
    const size_t ch = channels_;
    out.reserve(out.size() + size_t(double(count) / step_ + 2) * ch);
    for (size_t i = 0; i < count; ++i) {
        std::copy(history_.begin() + ptrdiff_t(ch), history_.end(), history_.begin());
        std::copy_n(in + i * ch, ch, history_.end() - ptrdiff_t(ch));
        for (; phase_ < 1.0; phase_ += step_) {
            const float t = float(phase_);
            for (size_t c = 0; c < ch; ++c) {
                const float x0 = history_[c], x1 = history_[ch + c], x2 = history_[2 * ch + c],
                            x3 = history_[3 * ch + c];
                const float c1 = 0.5f * (x2 - x0);
                const float c2 = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
                const float c3 = 0.5f * (x3 - x0) + 1.5f * (x1 - x2);
                out.push_back(((c3 * t + c2) * t + c1) * t + x1);
            }
        }
        phase_ -= 1.0;
    }
}

}  // namespace host
