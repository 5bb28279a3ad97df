// The headroom of what is heard, held against the real path: full-scale tones from every side
// through the receiver and the speaker layout or the measured set, at the gain the headroom gives.
// None of them reaches HEARD_PEAK (the worst case is a bound), and the loudest comes near it (the
// bound is not loose).
#include "host/listen/headroom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

#include "host/listen/speaker_layout.h"

namespace {

constexpr uint32_t RATE_HZ = 11048;
constexpr float FEED_GAIN = 0.70710678f;  // as the fanout makes the feeds

// One sound at angle `phi` on the circle of directions, as large as the card's pair can carry it,
// a tone of `hz`: the feeds the receiver makes of it, after the filters and the steering settle.
std::vector<host::SpeakerFrame> feeds_of(host::DecoderMode mode, double phi, double hz) {
    const double scale = 1 / std::max(std::abs(std::cos(phi)), std::abs(std::sin(phi)));
    std::vector<int16_t> pair(2 * RATE_HZ / 2);  // half a second
    for (size_t i = 0; i < pair.size() / 2; ++i) {
        const double x = 32767 * scale * std::sin(2 * std::numbers::pi * hz * double(i) / RATE_HZ);
        pair[2 * i] = int16_t(std::lround(x * std::cos(phi)));
        pair[2 * i + 1] = int16_t(std::lround(x * std::sin(phi)));
    }
    host::SurroundDecoder decoder(mode, RATE_HZ);
    std::vector<host::SpeakerFrame> feeds(pair.size() / 2);
    decoder.process(pair.data(), feeds.size(), feeds.data(), FEED_GAIN);
    return feeds;
}

double peak_after_settling(const std::vector<float>& out, unsigned channels) {
    double peak = 0;
    for (size_t i = out.size() * 2 / 5 / channels * channels; i < out.size(); ++i)
        peak = std::max(peak, double(std::abs(out[i])));
    return peak;
}

const double TONES_HZ[] = {150, 400, 1000, 2500, 3400, 4200, 5000};

TEST(HeadroomTest, NoFullScaleSoundFromAnySideReachesThePeakOnSpeakers) {
    for (const host::DecoderMode mode : {host::DecoderMode::Active, host::DecoderMode::Passive})
        for (const unsigned channels : {4u, 6u}) {
            SCOPED_TRACE(testing::Message() << (mode == host::DecoderMode::Active ? "active, " : "passive, ")
                                            << channels << " channels");
            const float gain = host::headroom_gain(host::speakers_worst_case(channels, mode, FEED_GAIN));
            EXPECT_LT(gain, 1.0f);
            double loudest = 0;
            for (int a = 0; a < 36; ++a) {
                const double phi = std::numbers::pi * (double(a + 1) / 36 - 0.5);
                const std::vector<host::SpeakerFrame> feeds = feeds_of(mode, phi, 1000);
                std::vector<float> out(feeds.size() * channels);
                host::place_on_speakers(feeds.data(), feeds.size(), channels, out.data(), gain);
                loudest = std::max(loudest, peak_after_settling(out, channels));
            }
            EXPECT_LE(loudest, host::HEARD_PEAK * 1.001);
            EXPECT_GE(loudest, host::HEARD_PEAK * 0.89);  // within 1 dB
        }
}

TEST(HeadroomTest, NoFullScaleSoundFromAnySideReachesThePeakOnHeadphones) {
    auto hrtf = std::make_shared<host::Hrtf>();
    std::string error;
    if (!std::filesystem::exists(host::Hrtf::DEFAULT_PATH) || !hrtf->load(host::Hrtf::DEFAULT_PATH, error))
        GTEST_SKIP() << "no measured set at " << host::Hrtf::DEFAULT_PATH
                     << " (Debian's libmysofa1 ships it)";
    host::BinauralRenderer renderer(hrtf);
    renderer.set_rate(RATE_HZ);
    ASSERT_EQ(renderer.error(), "");
    for (const host::DecoderMode mode : {host::DecoderMode::Active, host::DecoderMode::Passive}) {
        SCOPED_TRACE(mode == host::DecoderMode::Active ? "active" : "passive");
        const float gain = host::headroom_gain(host::binaural_worst_case(renderer, mode, FEED_GAIN));
        double loudest = 0;
        for (int a = 0; a < 24; ++a) {
            const double phi = std::numbers::pi * (double(a + 1) / 24 - 0.5);
            for (const double hz : TONES_HZ) {
                const std::vector<host::SpeakerFrame> feeds = feeds_of(mode, phi, hz);
                std::vector<float> out(2 * feeds.size());
                renderer.reset();
                renderer.process(feeds.data(), feeds.size(), out.data());
                for (float& x : out) x *= gain;
                loudest = std::max(loudest, peak_after_settling(out, 2));
            }
        }
        EXPECT_LE(loudest, host::HEARD_PEAK * 1.001);
        // A few angles and tones, not every one: within 4 dB of the worst case.
        EXPECT_GE(loudest, host::HEARD_PEAK * 0.56);
    }
}

TEST(HeadroomTest, TheGainOnlyEverLowers) {
    EXPECT_EQ(host::headroom_gain(0.5), 1.0f);
    EXPECT_EQ(host::headroom_gain(host::HEARD_PEAK), 1.0f);
    EXPECT_FLOAT_EQ(host::headroom_gain(2 * host::HEARD_PEAK), 0.5f);
}

}  // namespace
