#include "emu/card/analog_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace emu {

namespace {

// Full scale to 16 bits, rounded half away from zero and clipped. Clipping before rounding gives
// the same result; a float plus one half is exact in double, so truncating it rounds exactly.
int16_t to_sample(float v) {
    const float x = std::clamp(v * 32767.0f, -32768.0f, 32767.0f);
    if (!(x == x)) return 0;  // a NaN from the line-in is silence
    // copysign rather than a comparison: no branch, and -0 rounds to 0 either way.
    return int16_t(int32_t(double(x) + std::copysign(0.5, double(x))));
}
}  // namespace

double mixer_level_gain(uint8_t level) { return std::min<int>(level, 100) / 100.0; }

void AnalogStage::reset() {
    for (float& v : signals_) v = 0.0f;
    have_settings_ = false;
    term_count_ = 0;
    batch_frames_ = 0;
    batch_rate_ = 0;
    frames_ = 0;
}

void AnalogStage::take_settings(const Settings& mixer) {
    if (have_settings_ && std::memcmp(&mixer, &settings_, sizeof mixer) == 0) return;
    settings_ = mixer;
    have_settings_ = true;
    term_count_ = 0;
    for (uint8_t slot = 0; slot < 4; ++slot) {
        const MixerInputSetting& in = mixer[size_t(SOURCED[slot])];
        const float gain = float(mixer_level_gain(in.level));
        if (gain == 0.0f) continue;
        // The play-only path hears the input now; the other hears its record loop.
        terms_[term_count_++] = Term{uint8_t(in.play_only ? slot : 4 + slot), uint8_t(SOURCED[slot] < 8 ? 0 : 1), gain};
    }
}

void AnalogStage::render_frame(const Settings& mixer, int16_t dac_left, int16_t dac_right, uint32_t rate_hz) {
    const DacFrame frame{0, dac_left, dac_right};
    render_span(mixer, &frame, 1, rate_hz);
}

// Mixes `count` frames into `at` with `N` terms, the signals kept in a local copy so that the
// loop touches no member and makes no call but the line-in's (the term loop unrolled).
template <int N>
void AnalogStage::mix(const DacFrame* frames, size_t count, int16_t* at, uint32_t rate_hz) {
    float sig[8];
    std::memcpy(sig, signals_, sizeof sig);
    Term terms[N > 0 ? N : 1];
    std::memcpy(terms, terms_, sizeof(Term) * size_t(N));
    const bool line_in = bool(line_in_);
    for (size_t f = 0; f < count; ++f) {
        // Each sourced input now (in SOURCED order: line-in left, PCM left, line-in right, PCM
        // right), then what went into its record loop one frame ago, inverted by the loop's buffer.
        sig[0] = 0.0f;
        sig[1] = float(frames[f].left) / 32768.0f;
        sig[2] = 0.0f;
        sig[3] = float(frames[f].right) / 32768.0f;
        if (line_in) line_in_(sig[0], sig[2], rate_hz);
        float out[2] = {0.0f, 0.0f};
        for (int t = 0; t < N; ++t) out[terms[t].side] += terms[t].gain * sig[terms[t].signal];
        for (int k = 0; k < 4; ++k) sig[4 + k] = -sig[k];
        at[2 * f] = to_sample(out[0]);
        at[2 * f + 1] = to_sample(out[1]);
    }
    std::memcpy(signals_, sig, sizeof sig);
}

void AnalogStage::render_span(const Settings& mixer, const DacFrame* frames, size_t count, uint32_t rate_hz) {
    if (count == 0) return;
    take_settings(mixer);
    if (rate_hz != batch_rate_ && batch_frames_ > 0) flush();
    batch_rate_ = rate_hz;
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(count - done, BATCH_FRAMES - batch_frames_);
        int16_t* at = batch_ + 2 * batch_frames_;
        switch (term_count_) {
            case 0: mix<0>(frames + done, n, at, rate_hz); break;
            case 1: mix<1>(frames + done, n, at, rate_hz); break;
            case 2: mix<2>(frames + done, n, at, rate_hz); break;
            case 3: mix<3>(frames + done, n, at, rate_hz); break;
            default: mix<4>(frames + done, n, at, rate_hz); break;
        }
        done += n;
        batch_frames_ += n;
        if (batch_frames_ == BATCH_FRAMES) flush();
    }
    frames_ += count;
}

void AnalogStage::flush() {
    if (out_ && batch_frames_ > 0) out_->write(batch_, batch_frames_, batch_rate_);
    batch_frames_ = 0;
}

}  // namespace emu
