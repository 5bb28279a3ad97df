#include "host/dsp/stream_resampler.h"

#include <cmath>
#include <stdexcept>

#include "lazy/speexdsp_library.h"

namespace host {

namespace {

const SpeexdspLibrary& speexdsp() {
    std::string why;
    const SpeexdspLibrary* library = load_speexdsp(why);
    if (!library) throw std::runtime_error(why);
    return *library;
}

}  // namespace

bool StreamResampler::available(std::string& error) {
    return load_speexdsp(error) != nullptr;
}

StreamResampler::StreamResampler(unsigned channels, uint32_t in_hz, uint32_t out_hz) : channels_(channels) {
    set_rates(in_hz, out_hz);
}

StreamResampler::~StreamResampler() {
    if (state_) speexdsp().destroy(state_);
}

void StreamResampler::set_rates(uint32_t in_hz, uint32_t out_hz) {
    if (in_hz == 0 || out_hz == 0 || (in_hz == in_hz_ && out_hz == out_hz_)) return;
    in_hz_ = in_hz;
    out_hz_ = out_hz;
    if (state_) {
        ratio_den_ = 0;  // the filter follows the new rates, the history stays
        apply_ratio();
        return;
    }
    int error = 0;
    state_ = speexdsp().init_frac(channels_, in_hz, out_hz, in_hz, out_hz, QUALITY, &error);
    if (!state_)
        throw std::runtime_error("speexdsp cannot resample " + std::to_string(in_hz) + " Hz to " +
                                 std::to_string(out_hz) + " Hz");
    ratio_den_ = out_hz;
    if (stretch_ != 1) apply_ratio();
}

void StreamResampler::set_stretch(double stretch) {
    if (!(stretch > 0)) return;
    stretch_ = stretch;
    const double in_use = stretch_in_use();
    const bool jump = std::abs(stretch / in_use - 1) >= RATIO_JUMP;
    if (jump || double(held_for_frames_) >= RATIO_HOLD_S * in_hz_) apply_ratio();
}

double StreamResampler::stretch_in_use() const {
    return ratio_den_ && out_hz_ ? double(ratio_den_) / double(out_hz_) : 1.0;
}

void StreamResampler::apply_ratio() {
    if (!state_) return;
    // The ratio as speexdsp takes it, input over output frames a second: at the output's rate the
    // stretch's resolution is a few parts in a hundred thousand, a few hundredths of a cent.
    const auto den = uint32_t(std::max(1L, std::lround(double(out_hz_) * stretch_)));
    held_for_frames_ = 0;
    if (den == ratio_den_) return;
    ratio_den_ = den;
    speexdsp().set_rate_frac(state_, in_hz_, den, in_hz_, out_hz_);
}

void StreamResampler::reset() {
    if (state_) speexdsp().reset_mem(state_);
}

size_t StreamResampler::latency_frames() const {
    return state_ ? size_t(speexdsp().get_input_latency(state_)) : 0;
}

void StreamResampler::process(const float* in, size_t count, std::vector<float>& out) {
    if (count == 0 || !state_) return;
    held_for_frames_ += count;
    const size_t ch = channels_;
    while (count > 0) {
        // At most what speexdsp's 32-bit lengths take at once, and room for all it can make of it.
        const auto take = uint32_t(std::min<size_t>(count, 1 << 16));
        const double per_in = double(ratio_den_) / double(in_hz_);
        const size_t room = size_t(std::ceil(double(take) * per_in)) + 2;
        const size_t base = out.size();
        out.resize(base + room * ch);
        spx_uint32_t in_len = take, out_len = spx_uint32_t(room);
        speexdsp().process_interleaved_float(state_, in, &in_len, out.data() + base, &out_len);
        out.resize(base + size_t(out_len) * ch);
        if (in_len == 0 && out_len == 0) break;  // never: it takes all it has room for
        in += size_t(in_len) * ch;
        count -= in_len;
    }
}

}  // namespace host
