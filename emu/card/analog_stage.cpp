#include "emu/card/analog_stage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace emu {

namespace {

constexpr float BELOW_HALF = 0x1.fffffep-2f;  // the float just below one half

// Full scale to 16 bits, rounded half away from zero and clipped to -32768..32767; a NaN (from the
// line-in) is silence. Worked on the float's sign and magnitude bits so that the compiler can
// vectorise it: the magnitude is clipped as an integer (the bits of non-negative floats order as
// the floats do, and infinity and NaN lie above every limit), rounded by adding the float below
// one half and truncating, and the sign put back. Checked against clamping and rounding in double
// for every one of the 2^32 floats.
int16_t to_sample(float v) {
    const int32_t bits = std::bit_cast<int32_t>(v * 32767.0f);
    const int32_t negative = bits >> 31;  // all ones below zero
    const int32_t magnitude = bits & 0x7FFFFFFF;
    const int32_t limit = 0x46FFFE00 + (negative & 0x200);  // 32767.0f, or 32768.0f below zero
    const int32_t clipped = magnitude < limit ? magnitude : limit;
    const int32_t rounded = int32_t(std::bit_cast<float>(clipped) + BELOW_HALF);
    const int32_t keep = -int32_t(magnitude <= 0x7F800000);  // none for a NaN
    return int16_t(((rounded ^ negative) - negative) & keep);
}

// to_sample for a gain of at most 1 times a PCM input (|v| <= 1, so nothing to clip and no NaN),
// in a form the compiler vectorises: adding the float just below one half, with the value's sign,
// rounds a half away from zero and leaves anything less below the next integer, so truncating it
// gives the same integer to the bit (checked for every float of magnitude up to 32767).
int16_t pcm_to_sample(float v) {
    const float x = v * 32767.0f;
    return int16_t(int32_t(x + std::copysign(BELOW_HALF, x)));
}

}  // namespace

double mixer_level_gain(uint8_t level) {
    return std::min<int>(level, 100) / 100.0;
}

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
    for (int side = 0; side < 2; ++side) {
        const MixerInputSetting& in = mixer[size_t(side == 0 ? PCM_LEFT_INPUT : PCM_RIGHT_INPUT)];
        const float gain = float(mixer_level_gain(in.level));
        pcm_delayed_[side] = gain != 0.0f && !in.play_only;
        pcm_gain_[side] = pcm_delayed_[side] ? -gain : gain;
    }
    for (uint8_t slot = 0; slot < 4; ++slot) {
        const MixerInputSetting& in = mixer[size_t(SOURCED[slot])];
        const float gain = float(mixer_level_gain(in.level));
        if (gain == 0.0f) continue;
        // The play-only path hears the input now; the other hears its record loop.
        terms_[term_count_++] =
            Term{uint8_t(in.play_only ? slot : 4 + slot), uint8_t(SOURCED[slot] < 8 ? 0 : 1), gain};
    }
}

void AnalogStage::render_frame(const Settings& mixer, int16_t dac_left, int16_t dac_right, uint32_t rate_hz) {
    const int16_t frame[2] = {dac_left, dac_right};
    render_span(mixer, frame, 1, rate_hz);
}

// Mixes `count` frames (at most a batch) into `at` with the line-in. Each sourced input's signal
// for the run goes into an array behind the frame before the run (what its record loop holds, not
// yet inverted); then each term is added over the whole run in turn, which are the same sums in
// the same order as frame by frame, in loops the compiler vectorises.
void AnalogStage::mix_with_line_in(const int16_t* left_right, size_t count, int16_t* at, uint32_t rate_hz) {
    float signal[4][1 + BATCH_FRAMES];  // in SOURCED order: line-in left, PCM left, line-in right, PCM right
    for (int k = 0; k < 4; ++k) signal[k][0] = -signals_[4 + k];
    // The line-in's frames taken at once; silence where it gives none.
    std::fill(signal[0] + 1, signal[0] + 1 + count, 0.0f);
    std::fill(signal[2] + 1, signal[2] + 1 + count, 0.0f);
    line_in_(signal[0] + 1, signal[2] + 1, count, rate_hz);
    for (size_t f = 0; f < count; ++f) {
        signal[1][1 + f] = float(left_right[2 * f]) / 32768.0f;
        signal[3][1 + f] = float(left_right[2 * f + 1]) / 32768.0f;
    }
    float out[2][BATCH_FRAMES];
    std::fill(out[0], out[0] + count, 0.0f);
    std::fill(out[1], out[1] + count, 0.0f);
    for (int t = 0; t < term_count_; ++t) {
        const Term& term = terms_[t];
        float* const sum = out[term.side];
        const float gain = term.gain;
        if (term.signal < 4) {
            const float* const now = signal[term.signal] + 1;
            for (size_t f = 0; f < count; ++f) sum[f] += gain * now[f];
        } else {
            // The record loop: the frame before, inverted by the loop's buffer.
            const float* const before = signal[term.signal - 4];
            for (size_t f = 0; f < count; ++f) sum[f] += gain * -before[f];
        }
    }
    for (size_t f = 0; f < count; ++f) {
        at[2 * f] = to_sample(out[0][f]);
        at[2 * f + 1] = to_sample(out[1][f]);
    }
    for (int k = 0; k < 4; ++k) {
        signals_[k] = signal[k][count];
        signals_[4 + k] = -signal[k][count];
    }
}

namespace {

// The frames after the first of mix_pcm (below), each side its PCM input `back` samples before
// times its gain: no state but the input, in a loop the compiler vectorises.
template <bool DelayLeft, bool DelayRight>
[[gnu::always_inline]] inline void pcm_frames(const int16_t* left_right, size_t count, int16_t* at,
                                              float gain_left, float gain_right) {
    constexpr size_t back_left = DelayLeft ? 2 : 0, back_right = DelayRight ? 2 : 0;
    for (size_t f = 1; f < count; ++f) {
        at[2 * f] = pcm_to_sample(gain_left * (float(left_right[2 * f - back_left]) / 32768.0f));
        at[2 * f + 1] = pcm_to_sample(gain_right * (float(left_right[2 * f + 1 - back_right]) / 32768.0f));
    }
}

// The same for the sides' paths as flags, built twice: for plain x86-64 and for AVX2, the one the
// processor has chosen when the program starts (twice as wide; the same operations on each value,
// so the same samples to the bit, and AVX2 brings no fused multiply-add). One function, not the
// template, so that every compiler can clone it. (Elsewhere, as in WebAssembly, it is built once.)
#if defined(__x86_64__)
#define SRND_MIX_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define SRND_MIX_CLONES
#endif
SRND_MIX_CLONES void mix_pcm_frames(bool delay_left, bool delay_right, const int16_t* left_right,
                                    size_t count, int16_t* at, float gain_left, float gain_right) {
    if (delay_left && delay_right)
        pcm_frames<true, true>(left_right, count, at, gain_left, gain_right);
    else if (delay_left)
        pcm_frames<true, false>(left_right, count, at, gain_left, gain_right);
    else if (delay_right)
        pcm_frames<false, true>(left_right, count, at, gain_left, gain_right);
    else
        pcm_frames<false, false>(left_right, count, at, gain_left, gain_right);
}

}  // namespace

// What mix_with_line_in does when nothing feeds the line-in: the silent inputs add zeros, which
// only the sign of a zero output could show, and that rounds to 0 either way. So each side is its
// PCM input times its gain, the same product to the bit (a negated gain is the record path's
// negated signal), frame by frame with no state but the frame before.
template <bool DelayLeft, bool DelayRight>
void AnalogStage::mix_pcm(const int16_t* left_right, size_t count, int16_t* at) {
    const float gain_left = pcm_gain_[0], gain_right = pcm_gain_[1];
    // The first frame's record loops hold the last span's frame.
    const float first_left = DelayLeft ? -signals_[5] : float(left_right[0]) / 32768.0f;
    const float first_right = DelayRight ? -signals_[7] : float(left_right[1]) / 32768.0f;
    at[0] = pcm_to_sample(gain_left * first_left);
    at[1] = pcm_to_sample(gain_right * first_right);
    mix_pcm_frames(DelayLeft, DelayRight, left_right, count, at, gain_left, gain_right);
    signals_[0] = signals_[2] = 0.0f;
    signals_[1] = float(left_right[2 * count - 2]) / 32768.0f;
    signals_[3] = float(left_right[2 * count - 1]) / 32768.0f;
    for (int k = 0; k < 4; ++k) signals_[4 + k] = -signals_[k];
}

void AnalogStage::render_span(const Settings& mixer, const int16_t* left_right, size_t count,
                              uint32_t rate_hz) {
    if (count == 0) return;
    take_settings(mixer);
    if (rate_hz != batch_rate_ && batch_frames_ > 0) flush();
    batch_rate_ = rate_hz;
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(count - done, BATCH_FRAMES - batch_frames_);
        int16_t* at = batch_ + 2 * batch_frames_;
        const int16_t* from = left_right + 2 * done;
        if (line_in_) {
            mix_with_line_in(from, n, at, rate_hz);
        } else {
            switch (int(pcm_delayed_[0]) | int(pcm_delayed_[1]) << 1) {
                case 0:
                    mix_pcm<false, false>(from, n, at);
                    break;
                case 1:
                    mix_pcm<true, false>(from, n, at);
                    break;
                case 2:
                    mix_pcm<false, true>(from, n, at);
                    break;
                default:
                    mix_pcm<true, true>(from, n, at);
                    break;
            }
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
