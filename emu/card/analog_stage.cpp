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
    return int16_t(int32_t(double(x) + (x < 0.0f ? -0.5 : 0.5)));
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

void AnalogStage::render_span(const Settings& mixer, const DacFrame* frames, size_t count, uint32_t rate_hz) {
    if (count == 0) return;
    take_settings(mixer);
    if (rate_hz != batch_rate_ && batch_frames_ > 0) flush();
    batch_rate_ = rate_hz;
    for (size_t f = 0; f < count; ++f) {
        // Each sourced input now (in SOURCED order: line-in left, PCM left, line-in right, PCM
        // right), then what went into its record loop one frame ago, inverted by the loop's buffer.
        float* now = signals_;
        now[0] = 0.0f;
        now[1] = float(frames[f].left) / 32768.0f;
        now[2] = 0.0f;
        now[3] = float(frames[f].right) / 32768.0f;
        if (line_in_) line_in_(now[0], now[2], rate_hz);
        float out[2] = {0.0f, 0.0f};
        for (int t = 0; t < term_count_; ++t) out[terms_[t].side] += terms_[t].gain * signals_[terms_[t].signal];
        for (int k = 0; k < 4; ++k) signals_[4 + k] = -now[k];
        int16_t* at = batch_ + 2 * batch_frames_;
        at[0] = to_sample(out[0]);
        at[1] = to_sample(out[1]);
        if (++batch_frames_ == BATCH_FRAMES) flush();
    }
    frames_ += count;
}

void AnalogStage::flush() {
    if (out_ && batch_frames_ > 0) out_->write(batch_, batch_frames_, batch_rate_);
    batch_frames_ = 0;
}

}  // namespace emu
