// The card's analogue side after the DAC: the sixteen mixer inputs, each through its path and its
// level, summed into the stereo output.
//   inputs 0-7 feed the left output, 8-15 the right (each source is a left/right input pair);
//   the PCM DAC drives inputs 6 (left) and 13 (right); the external line-in drives 3 and 10;
//   FM, CD, microphone, internal line-in, PC speaker and SB PCM are silent on this machine.
// Level law: the driver's 0-100 scale is a percentage of full amplitude (gain = level / 100).
//   The positioning is built on it: its two weights add up to a constant, so the pair keeps one
//   loudness, and at the centre (87 against 65) the inverted copy on the right is nearly as strong
//   as the direct one on the left, which is what a decoder needs to hear the pair as rear. A law in
//   decibels would make the same 22 steps a large left bias and leave the sound in front.
// Path model: "PLAY ONLY" goes straight to the output. "PLAY and RECORD" goes through the
//   recording circuitry first: its inverting input buffer and one conversion period of the record
//   loop (one output frame) later the signal joins the play path. An inverted, slightly delayed copy
//   is what a matrix decoder reads as rear (S/C = cot^2(pi f d), 15-20 dB for speech at 11025 Hz);
//   a delay alone would leave broadband sound half front, half rear.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "emu/audio_out.h"

namespace emu {

constexpr int MIXER_INPUTS = 16;
constexpr int PCM_LEFT_INPUT = 6;
constexpr int PCM_RIGHT_INPUT = 13;
constexpr int LINE_IN_LEFT_INPUT = 3;
constexpr int LINE_IN_RIGHT_INPUT = 10;

struct MixerInputSetting {
    uint8_t level = 0;      // 0-100
    bool play_only = true;  // false: "PLAY and RECORD"
};

// Gain of a level on the 0-100 scale.
double mixer_level_gain(uint8_t level);

class AnalogStage {
  public:
    // The next `frames` frames of the external line-in, -1..1, for an output running at `rate_hz`.
    using LineIn = std::function<void(float* left, float* right, size_t frames, uint32_t rate_hz)>;
    using Settings = std::array<MixerInputSetting, MIXER_INPUTS>;

    void reset();
    void set_output(AudioOut* out) { out_ = out; }
    void set_line_in(LineIn line_in) { line_in_ = std::move(line_in); }
    // One output frame from the DAC's current left/right values (signed 16-bit), with the mixer
    // as it is now. Output is batched; flush() hands the batch to the output.
    void render_frame(const Settings& mixer, int16_t dac_left, int16_t dac_right, uint32_t rate_hz);
    // A run of DAC frames (left then right) with the mixer as it is now for all of them: the same
    // output as rendering them one by one.
    void render_span(const Settings& mixer, const int16_t* left_right, size_t count, uint32_t rate_hz);
    void flush();
    uint64_t frames_rendered() const { return frames_; }

  private:
    // The four inputs that carry a signal on this machine, in input order.
    static constexpr int SOURCED[4] = {LINE_IN_LEFT_INPUT, PCM_LEFT_INPUT, LINE_IN_RIGHT_INPUT,
                                       PCM_RIGHT_INPUT};
    // One sourced input the mixer lets through: an input at level 0, or one with no source, adds
    // nothing (not even to the sign of a zero), so only these are summed.
    struct Term {
        uint8_t signal;  // into signals_: the input now (its SOURCED slot) or its record loop (4 + slot)
        uint8_t side;    // 0 left, 1 right
        float gain;
    };
    static constexpr size_t BATCH_FRAMES = 1024;
    void take_settings(const Settings& mixer);
    void mix_with_line_in(const int16_t* left_right, size_t count, int16_t* at, uint32_t rate_hz);
    template <bool DelayLeft, bool DelayRight>
    void mix_pcm(const int16_t* left_right, size_t count, int16_t* at);

    AudioOut* out_ = nullptr;
    LineIn line_in_;
    // The sourced inputs now, then each one frame ago through the record path (inverted).
    float signals_[8] = {};
    Settings settings_{};  // what terms_ were made from
    bool have_settings_ = false;
    Term terms_[4] = {};
    int term_count_ = 0;
    // Without a line-in only the PCM inputs sound, one on each side: its gain, negative on the
    // record path (whose buffer inverts), and whether it hears the frame before (0 gain when shut).
    float pcm_gain_[2] = {};
    bool pcm_delayed_[2] = {};
    int16_t batch_[2 * BATCH_FRAMES] = {};
    size_t batch_frames_ = 0;
    uint32_t batch_rate_ = 0;
    uint64_t frames_ = 0;
};

}  // namespace emu
