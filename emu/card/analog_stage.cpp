#include "emu/card/analog_stage.h"

#include <algorithm>
#include <cmath>

namespace emu {

namespace {
constexpr size_t BATCH_FRAMES = 256;

int16_t to_sample(float v) {
    const float scaled = std::round(v * 32767.0f);
    return int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}
}  // namespace

double mixer_level_gain(uint8_t level) { return std::min<int>(level, 100) / 100.0; }

void AnalogStage::reset() {
    record_loop_.fill(0.0f);
    batch_.clear();
    batch_rate_ = 0;
    frames_ = 0;
}

void AnalogStage::render_frame(const std::array<MixerInputSetting, MIXER_INPUTS>& mixer, int16_t dac_left,
                               int16_t dac_right, uint32_t rate_hz) {
    std::array<float, MIXER_INPUTS> in{};
    in[PCM_LEFT_INPUT] = float(dac_left) / 32768.0f;
    in[PCM_RIGHT_INPUT] = float(dac_right) / 32768.0f;
    if (line_in_) line_in_(in[LINE_IN_LEFT_INPUT], in[LINE_IN_RIGHT_INPUT], rate_hz);

    float out[2] = {0.0f, 0.0f};
    for (int i = 0; i < MIXER_INPUTS; ++i) {
        const float gain = float(mixer_level_gain(mixer[size_t(i)].level));
        // What went into the record loop one frame ago comes out now, inverted by its buffer.
        const float through_record = record_loop_[size_t(i)];
        record_loop_[size_t(i)] = -in[size_t(i)];
        const float signal = mixer[size_t(i)].play_only ? in[size_t(i)] : through_record;
        out[i < 8 ? 0 : 1] += gain * signal;
    }
    if (rate_hz != batch_rate_ && !batch_.empty()) flush();
    batch_rate_ = rate_hz;
    batch_.push_back(to_sample(out[0]));
    batch_.push_back(to_sample(out[1]));
    ++frames_;
    if (batch_.size() >= BATCH_FRAMES * 2) flush();
}

void AnalogStage::flush() {
    if (out_ && !batch_.empty()) out_->write(batch_.data(), batch_.size() / 2, batch_rate_);
    batch_.clear();
}

}  // namespace emu
