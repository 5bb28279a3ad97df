#include "host/receiver/surround_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using host::DecoderMode;
using host::Speaker;

// A stereo source: frame index -> (Lt, Rt).
using Source = std::function<std::pair<float, float>(size_t)>;

struct Energies {
    double feed[host::SPEAKER_COUNT] = {};
    double db(Speaker a, Speaker b) const { return 10 * std::log10(feed[a] / std::max(feed[b], 1e-30)); }
};

// Runs one second through a fresh decoder and sums each feed's energy after the first 200 ms, when
// the filters, the delay and the steering have settled.
Energies measure(DecoderMode mode, uint32_t rate_hz, const Source& source) {
    host::SurroundDecoder decoder(mode, rate_hz);
    Energies e;
    for (size_t i = 0; i < rate_hz; ++i) {
        const auto [l, r] = source(i);
        const host::SpeakerFrame f = decoder.process(l, r);
        if (i >= rate_hz / 5)
            for (int k = 0; k < host::SPEAKER_COUNT; ++k) e.feed[k] += double(f[k]) * f[k];
    }
    return e;
}

std::vector<float> white_noise(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v) x = d(gen);
    return v;
}

std::vector<float> tone(size_t n, double hz, uint32_t rate_hz, float amplitude = 0.5f) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(i) / rate_hz));
    return v;
}

enum class Pair { InPhase, LeftOnly, RightOnly, OutOfPhase };

Source pair_of(Pair p, std::vector<float> mono) {
    return [p, mono = std::move(mono)](size_t i) -> std::pair<float, float> {
        const float x = mono[i];
        switch (p) {
            case Pair::InPhase:
                return {x, x};
            case Pair::LeftOnly:
                return {x, 0.0f};
            case Pair::RightOnly:
                return {0.0f, x};
            case Pair::OutOfPhase:
                return {x, -x};
        }
        return {0, 0};
    };
}

struct Case {
    const char* name;
    Pair pair;
    Speaker dominant;
    Speaker opposite;
    Speaker adjacent[2];
};

const Case CASES[] = {
    {"in phase",
     Pair::InPhase,
     host::SPEAKER_CENTRE,
     host::SPEAKER_SURROUND,
     {host::SPEAKER_LEFT, host::SPEAKER_RIGHT}},
    {"left only",
     Pair::LeftOnly,
     host::SPEAKER_LEFT,
     host::SPEAKER_RIGHT,
     {host::SPEAKER_CENTRE, host::SPEAKER_SURROUND}},
    {"right only",
     Pair::RightOnly,
     host::SPEAKER_RIGHT,
     host::SPEAKER_LEFT,
     {host::SPEAKER_CENTRE, host::SPEAKER_SURROUND}},
    {"out of phase",
     Pair::OutOfPhase,
     host::SPEAKER_SURROUND,
     host::SPEAKER_CENTRE,
     {host::SPEAKER_LEFT, host::SPEAKER_RIGHT}},
};

struct Signal {
    const char* name;
    bool broadband;
    std::function<std::vector<float>(uint32_t rate_hz)> make;
};

const Signal SIGNALS[] = {
    {"white noise", true, [](uint32_t rate) { return white_noise(rate, 7); }},
    {"1 kHz tone", false, [](uint32_t rate) { return tone(rate, 1000, rate); }},
};

constexpr uint32_t RATES[] = {11025, 48000};

TEST(SurroundDecoderTest, PassiveMatrixPutsEachPairInItsSpeakerWithThreeDecibelNeighbours) {
    for (uint32_t rate : RATES)
        for (const Signal& s : SIGNALS)
            for (const Case& c : CASES) {
                SCOPED_TRACE(std::string(c.name) + ", " + s.name + ", " + std::to_string(rate) + " Hz");
                const Energies e = measure(DecoderMode::Passive, rate, pair_of(c.pair, s.make(rate)));
                EXPECT_GE(e.db(c.dominant, c.opposite), 15.0);
                // Noise at 48 kHz reaches far above the surround's 7 kHz band, and what lies there the
                // surround feed does not give (the same noise at 11025 Hz lies within it).
                const bool beyond_band = s.broadband && rate > 14000;
                for (Speaker a : c.adjacent) {
                    if (beyond_band && (a == host::SPEAKER_SURROUND || c.dominant == host::SPEAKER_SURROUND))
                        continue;
                    // The surround feed loses a little to its band limits, so it sits a shade lower.
                    EXPECT_GT(e.db(c.dominant, a), 0.0);
                    EXPECT_NEAR(e.db(c.dominant, a), 3.0, 1.0);
                }
            }
}

TEST(SurroundDecoderTest, ActiveSteeringLeavesTheDominantSpeakerAloneByFifteenDecibels) {
    for (uint32_t rate : RATES)
        for (const Signal& s : SIGNALS)
            for (const Case& c : CASES) {
                SCOPED_TRACE(std::string(c.name) + ", " + s.name + ", " + std::to_string(rate) + " Hz");
                const Energies e = measure(DecoderMode::Active, rate, pair_of(c.pair, s.make(rate)));
                for (int k = 0; k < host::SPEAKER_COUNT; ++k)
                    if (k != c.dominant) {
                        EXPECT_GE(e.db(c.dominant, Speaker(k)), 15.0) << "against feed " << k;
                    }
            }
}

TEST(SurroundDecoderTest, SteeringFindsTheDirectionBetweenSpeakers) {
    // Left at twice the level of right, in phase: a source between left and centre, nearer left.
    const std::vector<float> noise = white_noise(11025, 3);
    host::SurroundDecoder d(DecoderMode::Active, 11025);
    for (size_t i = 0; i < noise.size(); ++i) d.process(noise[i], 0.5f * noise[i]);
    EXPECT_NEAR(d.steering_angle(), std::atan(0.5), 0.02);
    EXPECT_NEAR(d.steering_dominance(), 1.0, 0.01);
    // Uncorrelated channels: nothing dominates, and the matrix is the passive one.
    const std::vector<float> other = white_noise(11025, 4);
    host::SurroundDecoder diffuse(DecoderMode::Active, 11025);
    for (size_t i = 0; i < noise.size(); ++i) diffuse.process(noise[i], other[i]);
    EXPECT_LT(diffuse.steering_dominance(), 0.15);
}

// What the card's mixer makes of a sound placed at the back: the right channel inverted and a
// sample or two late. Below a quarter of the rate over the delay, that is mostly out of phase.
TEST(SurroundDecoderTest, CardsInvertedDelayedPairGoesToTheRear) {
    const uint32_t rate = 11025;
    const std::vector<float> low = tone(rate, 300, rate);
    for (size_t delay : {1u, 2u})
        for (DecoderMode mode : {DecoderMode::Passive, DecoderMode::Active}) {
            SCOPED_TRACE("delay " + std::to_string(delay) +
                         (mode == DecoderMode::Active ? " active" : " passive"));
            const Energies e = measure(mode, rate, [&](size_t i) -> std::pair<float, float> {
                return {low[i], i >= delay ? -low[i - delay] : 0.0f};
            });
            EXPECT_GE(e.db(host::SPEAKER_SURROUND, host::SPEAKER_CENTRE), 15.0);
            // S/C = cot^2(pi f d): the passive matrix gets exactly that.
            if (mode == DecoderMode::Passive) {
                const double x = std::numbers::pi * 300.0 * double(delay) / rate;
                EXPECT_NEAR(e.db(host::SPEAKER_SURROUND, host::SPEAKER_CENTRE),
                            10 * std::log10(1 / std::pow(std::tan(x), 2)), 0.5);
            }
        }
}

// A sound behind and to one side goes to that side's front feed and to the surround with one
// polarity, as a sound at the front goes to its two feeds: at the ears a front feed and the
// surround 20 ms later of opposite polarity would undo each other's level while the time cue points
// to the side. The card's way of putting a sound behind (the right channel inverted and delayed)
// gives the right feed -Rt there, so the right feed turns over; right at the right's own direction
// it keeps Rt's polarity, and a hard-right sound with a little noise on the left never flips.
TEST(SurroundDecoderTest, BehindASideTheSideFeedAndTheSurroundShareTheSoundsPolarity) {
    constexpr uint32_t RATE = 11025;
    const size_t delay = size_t(std::lround(host::SurroundDecoder::SURROUND_DELAY_S * RATE));
    const std::vector<float> voice = tone(RATE, 220, RATE), hiss = white_noise(RATE, 3);
    struct Placement {
        const char* where;
        float left, right;  // the levels of Lt and of Rt, Rt inverted and one frame late (the card's rear)
        float hiss;         // uncorrelated noise on Lt as well
        Speaker side;       // the front feed that takes a share
        bool side_follows_source;  // else: the side feed follows Rt
    };
    const Placement placements[] = {
        {"rear left (the demo's 100 against 50)", 1.0f, 0.5f, 0, host::SPEAKER_LEFT, true},
        {"rear right (50 against 100)", 0.5f, 1.0f, 0, host::SPEAKER_RIGHT, true},
        {"rear right, nearer the right (30 against 100)", 0.3f, 1.0f, 0, host::SPEAKER_RIGHT, true},
        {"right at the right's direction, a little hiss on the left", 0.0f, 1.0f, 0.01f, host::SPEAKER_RIGHT,
         false},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.where);
        host::SurroundDecoder decoder(DecoderMode::Active, RATE);
        std::vector<host::SpeakerFrame> feeds(RATE);
        std::vector<float> source(RATE), rt(RATE);
        for (size_t i = 0; i < RATE; ++i) {
            source[i] = voice[i];
            rt[i] = i > 0 ? -p.right * voice[i - 1] : 0.0f;
            feeds[i] = decoder.process(p.left * voice[i] + p.hiss * hiss[i], rt[i]);
        }
        // Each 20 ms after the first 200 ms: the side feed's correlation with the source (or Rt),
        // and with the surround 20 ms later.
        for (size_t from = RATE / 5; from + RATE / 50 + delay < RATE; from += RATE / 50) {
            double with_reference = 0, with_surround = 0;
            for (size_t i = from; i < from + RATE / 50; ++i) {
                const float side = feeds[i][p.side];
                with_reference += side * (p.side_follows_source ? source[i] : rt[i]);
                with_surround += side * feeds[i + delay][host::SPEAKER_SURROUND];
            }
            ASSERT_GT(with_reference, 0) << "at frame " << from;
            if (p.side_follows_source) {
                ASSERT_GT(with_surround, 0) << "at frame " << from;
            }
        }
    }
}

TEST(SurroundDecoderTest, SurroundIsDelayedTwentyMillisecondsAndBandLimited) {
    for (uint32_t rate : RATES) {
        SCOPED_TRACE(rate);
        host::SurroundDecoder d(DecoderMode::Passive, rate);
        const size_t delay = size_t(std::lround(0.020 * rate));
        size_t first_sound = 0;
        for (size_t i = 0; i < 2 * delay; ++i) {
            const float x = i == 0 ? 0.5f : 0.0f;
            const host::SpeakerFrame f = d.process(x, -x);
            if (i == 0) {
                EXPECT_FLOAT_EQ(f[host::SPEAKER_LEFT], 0.5f);  // the front is not delayed
            }
            if (f[host::SPEAKER_SURROUND] != 0 && first_sound == 0) first_sound = i;
        }
        EXPECT_EQ(first_sound, delay);
        // Out-of-phase tones: 30 Hz is well below the band, 1 kHz inside it.
        const Energies inside =
            measure(DecoderMode::Passive, rate, pair_of(Pair::OutOfPhase, tone(rate, 1000, rate)));
        const Energies below =
            measure(DecoderMode::Passive, rate, pair_of(Pair::OutOfPhase, tone(rate, 30, rate)));
        EXPECT_NEAR(inside.db(host::SPEAKER_SURROUND, host::SPEAKER_LEFT), 3.0, 0.3);
        EXPECT_LT(below.db(host::SPEAKER_SURROUND, host::SPEAKER_LEFT), -10.0);
    }
    // At 48 kHz the 7 kHz low-pass is in: 15 kHz is well above it.
    const Energies above =
        measure(DecoderMode::Passive, 48000, pair_of(Pair::OutOfPhase, tone(48000, 15000, 48000)));
    EXPECT_LT(above.db(host::SPEAKER_SURROUND, host::SPEAKER_LEFT), -10.0);
}

TEST(SurroundDecoderTest, RateChangeStartsFromSilence) {
    host::SurroundDecoder d(DecoderMode::Active, 11025);
    for (int i = 0; i < 1000; ++i) d.process(0.5f, -0.5f);
    d.set_rate(22050);
    EXPECT_EQ(d.rate_hz(), 22050u);
    EXPECT_EQ(d.steering_dominance(), 0.0);
    EXPECT_EQ(d.process(0, 0)[host::SPEAKER_SURROUND], 0.0f);  // the delay line was emptied
}

}  // namespace
