#include "host/dsp/stream_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The tone's amplitude and what is left beside it: a least-squares fit of a sine and a cosine at the
// tone's own frequency (cycles per sample) over `x`, and the RMS of what the fit leaves (images,
// aliasing, noise: all of them together).
struct Fit {
    double amplitude, residual_rms;
};
Fit fit_tone(const std::vector<float>& x, size_t first, size_t count, double cycles_per_sample) {
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    const double w = 2 * std::numbers::pi * cycles_per_sample;
    for (size_t i = 0; i < count; ++i) {
        const double s = std::sin(w * double(i)), c = std::cos(w * double(i)), y = x[first + i];
        ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double rest = 0;
    for (size_t i = 0; i < count; ++i) {
        const double r = x[first + i] - a * std::sin(w * double(i)) - b * std::cos(w * double(i));
        rest += r * r;
    }
    return {std::hypot(a, b), std::sqrt(rest / double(count))};
}

struct Path {
    uint32_t card_hz, device_hz;
    double stretch;  // the device's pace over its nominal rate, as the pulls find it
};

// A full-scale tone at the card's rate through the device's resampler, as AudioDevice::write feeds
// it: a few milliseconds at a time, the stretch handed over with each piece. Everything the
// resampler adds (images of the tone above the card's Nyquist, aliasing, the ratio's updates) is
// at least 90 dB below the tone, and the tone keeps its level within 0.1 dB up to 90% of the card's
// Nyquist.
TEST(DeviceResamplingTest, AFullScaleSweepComesOutCleanAndFlat) {
    std::string why;
    ASSERT_TRUE(host::StreamResampler::available(why)) << why;
    const Path paths[] = {
        {11048, 48000, 1.0},
        {11048, 48000, 1.0667},  // SDL's disk and dummy drivers: 512 frames every 10 ms
        {11048, 44100, 0.9995},  // a sound card a little slow
        {22096, 48000, 1.0},
        {8000, 48000, 1.0},
    };
    for (const Path& p : paths) {
        const double nyquist = p.card_hz / 2.0;
        std::vector<double> tones;
        for (double f = 50; f < 0.9 * nyquist; f += 0.9 * nyquist / 23) tones.push_back(f);
        tones.push_back(0.9 * nyquist);
        for (const double f : tones) {
            SCOPED_TRACE(testing::Message() << p.card_hz << " Hz to " << p.device_hz << " Hz at " << p.stretch
                                            << ", " << f << " Hz");
            host::StreamResampler r(1);
            std::vector<float> in(p.card_hz * 3 / 4), out;  // three quarters of a second
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = float(std::sin(2 * std::numbers::pi * f * double(i) / p.card_hz));
            const size_t piece = p.card_hz / 100;
            for (size_t at = 0; at < in.size(); at += piece) {
                r.set_rates(p.card_hz, p.device_hz);
                r.set_stretch(p.stretch);
                r.process(in.data() + at, std::min(piece, in.size() - at), out);
            }
            // The steady part: past the start and past where a small stretch is taken (it is held
            // for RATIO_HOLD_S), and a little before the end.
            const size_t first = out.size() * 47 / 100, count = out.size() * 45 / 100;
            ASSERT_GT(out.size(), size_t(p.device_hz / 2));
            const double out_hz = p.device_hz * r.stretch_in_use();
            EXPECT_NEAR(r.stretch_in_use(), p.stretch, 1e-4);
            const Fit fit = fit_tone(out, first, count, f / out_hz);
            EXPECT_NEAR(20 * std::log10(fit.amplitude), 0.0, 0.1);
            EXPECT_LT(20 * std::log10(fit.residual_rms * std::sqrt(2) / fit.amplitude), -90.0);
        }
    }
}

// A stretch that moves as the pulls find the device's pace changes the pitch by exactly that much
// and leaves no click: the output frames per input frame follow it, and what is left beside the
// tone, now gliding, stays small.
TEST(DeviceResamplingTest, AMovingStretchKeepsTheFramesCountAndTheToneClean) {
    std::string why;
    ASSERT_TRUE(host::StreamResampler::available(why)) << why;
    host::StreamResampler r(2, 11048, 48000);
    std::vector<float> in(2 * 110), out;
    double expected = 0;
    for (int k = 0; k < 1000; ++k) {
        const double stretch = 1 + 0.004 * std::sin(k * 0.01);
        r.set_stretch(stretch);
        for (size_t i = 0; i < in.size() / 2; ++i) in[2 * i] = in[2 * i + 1] = 0.5f;
        r.process(in.data(), in.size() / 2, out);
        expected += 110 * 48000.0 / 11048 * r.stretch_in_use();
    }
    // Within the filter's latency of what the stretches in use ask for.
    EXPECT_NEAR(double(out.size() / 2), expected, double(r.latency_frames()) * 48000 / 11048 + 2);
    // A constant stays constant through every change of ratio: no click.
    for (size_t i = out.size() / 2; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.5f, 1e-4f) << i;
}

TEST(DeviceResamplingTest, ChannelsStayApartAndInOrder) {
    std::string why;
    ASSERT_TRUE(host::StreamResampler::available(why)) << why;
    for (unsigned channels : {2u, 4u, 6u}) {
        host::StreamResampler r(channels, 11048, 48000);
        std::vector<float> in(channels * 2000), out;
        for (size_t i = 0; i < in.size(); ++i) in[i] = 0.1f * float(i % channels + 1);
        r.process(in.data(), 2000, out);
        ASSERT_GT(out.size(), channels * 4000);
        for (size_t i = channels * 2000; i < out.size(); ++i)
            ASSERT_NEAR(out[i], 0.1f * float(i % channels + 1), 1e-4f) << channels << " channels, " << i;
    }
}

}  // namespace
