// The card's mixer paths and level law, heard at the output.
#include "emu/card/analog_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Feeds known samples and mixer settings to the stage and compares the 16-bit stereo it hands to
// this sink, which appends every block of interleaved pairs and keeps the latest rate. Each stage
// test attaches the output first, renders, and flushes before it reads the samples. The level law
// is checked on its own, without a stage.
struct Capture : emu::AudioOut {
    std::vector<int16_t> lr;
    uint32_t rate = 0;
    void write(const int16_t* left_right, size_t frames, uint32_t rate_hz) override {
        lr.insert(lr.end(), left_right, left_right + frames * 2);
        rate = rate_hz;
    }
};

// Sets only the two PCM inputs and leaves the rest value-initialised, so a test that wants another
// source adds it to the returned array. The flag picks the path: true for play only, false for
// play and record.
std::array<emu::MixerInputSetting, emu::MIXER_INPUTS> pcm_mixer(uint8_t left, bool left_play_only,
                                                                uint8_t right, bool right_play_only) {
    std::array<emu::MixerInputSetting, emu::MIXER_INPUTS> mixer{};
    mixer[emu::PCM_LEFT_INPUT] = {left, left_play_only};
    mixer[emu::PCM_RIGHT_INPUT] = {right, right_play_only};
    return mixer;
}

TEST(MixerLevelLaw, APercentageOfFullAmplitude) {
    EXPECT_DOUBLE_EQ(emu::mixer_level_gain(100), 1.0);
    EXPECT_DOUBLE_EQ(emu::mixer_level_gain(50), 0.5);
    EXPECT_NEAR(20 * std::log10(emu::mixer_level_gain(87) / emu::mixer_level_gain(65)), 2.53, 0.01)
        << "the centre's two levels stay close enough for the pair to be heard together";
    EXPECT_EQ(emu::mixer_level_gain(0), 0.0);
    // The level is a uint8_t, so values above 100 can be passed in; they must clamp, not amplify.
    EXPECT_DOUBLE_EQ(emu::mixer_level_gain(200), 1.0) << "above the scale is full level";
}

TEST(AnalogStage, PlayOnlyIsStraightAndPlayAndRecordIsInvertedOneFrameLater) {
    emu::AnalogStage stage;
    Capture out;
    stage.set_output(&out);
    const auto mixer = pcm_mixer(100, true, 100, false);
    const int16_t pulse[] = {0, 16384, 0, -8192, 0};
    for (int16_t s : pulse) stage.render_frame(mixer, s, s, 11025);
    stage.flush();
    ASSERT_EQ(out.lr.size(), 10u);
    EXPECT_EQ(out.rate, 11025u);
    const std::vector<int16_t> left = {out.lr[0], out.lr[2], out.lr[4], out.lr[6], out.lr[8]};
    const std::vector<int16_t> right = {out.lr[1], out.lr[3], out.lr[5], out.lr[7], out.lr[9]};
    EXPECT_EQ(left, (std::vector<int16_t>{0, 16384, 0, -8192, 0}));
    // The delayed path starts empty, hence the leading 0. The 16384 of frame 1 comes out as -16384
    // in frame 2, and the -8192 of frame 3 as 8192 in frame 4; the delay of the last input would
    // need a sixth frame.
    EXPECT_EQ(right, (std::vector<int16_t>{0, 0, -16384, 0, 8192}));
}

TEST(AnalogStage, LevelsScaleEachSideAndSilentSourcesAddNothing) {
    emu::AnalogStage stage;
    Capture out;
    stage.set_output(&out);
    auto mixer = pcm_mixer(50, true, 0, true);
    mixer[1] = {100, true};  // FM at full level: silent on this machine
    stage.render_frame(mixer, 20000, 20000, 22050);
    stage.flush();
    // 20000 at level 50 is 10000, give or take one for rounding; any FM contribution would show on
    // both sides.
    EXPECT_NEAR(out.lr[0], 10000, 1.0);
    EXPECT_EQ(out.lr[1], 0);
}

TEST(AnalogStage, LineInFeedsInputs3And10) {
    emu::AnalogStage stage;
    Capture out;
    stage.set_output(&out);
    stage.set_line_in([](float* l, float* r, size_t frames, uint32_t) {
        std::fill(l, l + frames, 0.5f);
        std::fill(r, r + frames, -0.25f);
    });
    std::array<emu::MixerInputSetting, emu::MIXER_INPUTS> mixer{};
    mixer[emu::LINE_IN_LEFT_INPUT] = {100, true};
    mixer[emu::LINE_IN_RIGHT_INPUT] = {100, true};
    stage.render_frame(mixer, 0, 0, 11025);
    stage.flush();
    // 0.5 * 32767 = 16383.5 rounds away from zero to 16384, and -0.25 * 32767 = -8191.75 rounds to
    // -8192.
    EXPECT_EQ(out.lr[0], 16384);
    EXPECT_EQ(out.lr[1], -8192);
}

// The output stage's 16 bits: full scale is 32767, halves round away from zero, anything beyond
// is clipped, and a NaN from the jack is silence.
TEST(AnalogStage, TheLineInIsRoundedHalfAwayClippedAndANaNIsSilence) {
    const float in[] = {0.5f,           -0.5f,     1.0f, -1.0f, 2.0f,  -2.0f,           -32768.0f / 32767.0f,
                        INFINITY,       -INFINITY, NAN,  0.0f,  -0.0f, 1.0f / 65534.0f, -1.0f / 65534.0f,
                        3.0f / 65534.0f};
    // Scaling by 32767 makes -1.0 give -32767, so -32768 is reached only from beyond -1.0. The
    // smallest inputs are exact halves: 1 / 65534 scales to 0.5 and gives 1, 3 / 65534 scales to
    // 1.5 and gives 2.
    const int16_t expected[] = {16384,  -16384, 32767, -32767, 32767, -32768, -32768, 32767,
                                -32768, 0,      0,     0,      1,     -1,     2};
    emu::AnalogStage stage;
    Capture out;
    stage.set_output(&out);
    // Counts across callbacks, so the values stay in order however the stage divides its requests;
    // the modulo keeps a longer request inside the array.
    size_t next = 0;
    stage.set_line_in([&](float* l, float* r, size_t frames, uint32_t) {
        for (size_t i = 0; i < frames; ++i, ++next) l[i] = r[i] = in[next % std::size(in)];
    });
    std::array<emu::MixerInputSetting, emu::MIXER_INPUTS> mixer{};
    mixer[emu::LINE_IN_LEFT_INPUT] = {100, true};
    mixer[emu::LINE_IN_RIGHT_INPUT] = {100, true};
    const std::vector<int16_t> silence(2 * std::size(in), 0);
    stage.render_span(mixer, silence.data(), std::size(in), 11025);
    stage.flush();
    ASSERT_EQ(out.lr.size(), 2 * std::size(in));
    for (size_t i = 0; i < std::size(in); ++i) {
        EXPECT_EQ(out.lr[2 * i], expected[i]) << in[i];
        EXPECT_EQ(out.lr[2 * i + 1], expected[i]) << in[i];
    }
}

// Without a line-in the stage mixes a span in one vectorised pass; with one it mixes frame by
// frame. A silent line-in must not change a bit: every 16-bit value, at levels from the smallest
// to full on each pair of paths, in spans of uneven lengths so that the record loop's frame
// crosses their ends.
TEST(AnalogStage, ASpanWithoutLineInIsTheFrameByFrameMixToTheBit) {
    std::vector<int16_t> dac(2 * 65536);
    for (size_t i = 0; i < 65536; ++i) {
        dac[2 * i] = int16_t(uint16_t(i));
        // An odd multiplier modulo 65536 is a permutation, so no value repeats: frame 0 gets
        // 12345, and frame 1 gets 52848, which is -12688 as int16_t.
        dac[2 * i + 1] = int16_t(uint16_t(i * 40503u + 12345u));  // every value too, in another order
    }
    const size_t spans[] = {1, 2, 3, 1023, 1024, 1025, 700, 5};
    for (const uint8_t level : {uint8_t(1), uint8_t(13), uint8_t(65), uint8_t(87), uint8_t(100)}) {
        for (const auto& [left_play_only, right_play_only] :
             {std::pair{true, true}, std::pair{true, false}, std::pair{false, true},
              std::pair{false, false}}) {
            SCOPED_TRACE(::testing::Message() << "level " << int(level) << ", play only " << left_play_only
                                              << "/" << right_play_only);
            // The right level mirrors the left, 1 with 100 and 13 with 88, so it never reaches 0
            // and neither side drops out of the comparison.
            const auto mixer = pcm_mixer(level, left_play_only, uint8_t(101 - level), right_play_only);
            // New stages for each case, so that no delayed frame carries over from the previous
            // settings.
            emu::AnalogStage span, by_frame;
            Capture span_out, frame_out;
            span.set_output(&span_out);
            by_frame.set_output(&frame_out);
            by_frame.set_line_in([](float* l, float* r, size_t frames, uint32_t) {
                std::fill(l, l + frames, 0.0f);
                std::fill(r, r + frames, 0.0f);
            });
            for (size_t at = 0, k = 0; at < 65536; ++k) {
                // One round of the lengths is 3783 frames. After 17 rounds 1225 remain: 1, 2, 3
                // and 1023 fit, and the minimum cuts the next 1024 to the last 196.
                const size_t n = std::min(spans[k % std::size(spans)], 65536 - at);
                span.render_span(mixer, dac.data() + 2 * at, n, 11048);
                at += n;
            }
            by_frame.render_span(mixer, dac.data(), 65536, 11048);
            span.flush();
            by_frame.flush();
            ASSERT_EQ(span_out.lr, frame_out.lr);
        }
    }
}

}  // namespace
