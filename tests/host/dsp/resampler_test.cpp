/*
 * Runs sine tones through the streaming cubic resampler and the whole-buffer sinc one, then
 * measures the frequency and amplitude that come out. Both share one table of rates, which goes up
 * and down in rate. Exact sample comparisons are kept for equal rates, where no interpolated
 * values are expected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/dsp/cubic_resampler.h"
#include "host/dsp/sinc_resample.h"

namespace {

std::vector<float> sine(double hz, uint32_t rate, size_t n, float amplitude = 0.5f) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    return v;
}

// Amplitude of the component at `hz` (single-bin DFT over the samples from `first`).
double amplitude_at(const std::vector<float>& v, double hz, uint32_t rate, size_t first) {
    double re = 0, im = 0;
    const size_t n = v.size() - first;
    for (size_t i = first; i < v.size(); ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        re += v[i] * std::cos(w);
        im += v[i] * std::sin(w);
    }
    // A sine of amplitude A over n samples sums to about A * n / 2, hence the factor 2. Taking
    // both the sine and cosine sums makes the result independent of phase, so a resampler's delay
    // does not matter.
    return 2 * std::hypot(re, im) / double(n);
}

// Frequency from the rising zero crossings between the first and the last one.
double frequency_of(const std::vector<float>& v, uint32_t rate, size_t first) {
    double first_t = -1, last_t = 0;
    int crossings = 0;
    for (size_t i = first + 1; i < v.size(); ++i)
        if (v[i - 1] < 0 && v[i] >= 0) {
            // The crossing is placed between the samples by a straight line: from -0.1 to 0.3 it
            // lies 0.25 of a sample after the first.
            const double t = double(i - 1) + v[i - 1] / (v[i - 1] - v[i]);
            // The first crossing only starts the clock, so the count is of whole periods. At least
            // two crossings are needed, as one alone would give 0 / 0.
            if (first_t < 0)
                first_t = t;
            else
                ++crossings;
            last_t = t;
        }
    return crossings * rate / (last_t - first_t);
}

struct RateCase {
    uint32_t in_hz, out_hz;
    double tone_hz;
};
const RateCase RATE_CASES[] = {
    {11025, 48000, 1000}, {11048, 44100, 2500}, {22050, 44100, 440}, {44100, 11025, 500}};

TEST(CubicResamplerTest, ToneKeepsItsFrequencyAndLevel) {
    for (const RateCase& c : RATE_CASES) {
        SCOPED_TRACE(std::to_string(c.in_hz) + " -> " + std::to_string(c.out_hz));
        const std::vector<float> in = sine(c.tone_hz, c.in_hz, c.in_hz);  // one second
        host::CubicResampler r(1, c.in_hz, c.out_hz);
        std::vector<float> out;
        // In uneven pieces, as the machine hands them over.
        for (size_t at = 0; at < in.size();) {
            // The pieces grow 1, 2, 4, 8 and so on, then vary up to 300 frames, so state carried
            // between calls is tested at many sizes.
            const size_t n = std::min<size_t>(in.size() - at, 1 + at % 300);
            r.process(in.data() + at, n, out);
            at += n;
        }
        EXPECT_NEAR(double(out.size()), double(c.out_hz), 2);
        // The first 100 samples are left out, to keep the start from silence out of the
        // measurement.
        EXPECT_NEAR(frequency_of(out, c.out_hz, 100), c.tone_hz, c.tone_hz * 1e-4);
        // Cubic interpolation droops a little toward the input's Nyquist: within 0.5 dB here.
        EXPECT_NEAR(20 * std::log10(amplitude_at(out, c.tone_hz, c.out_hz, 100) / 0.5), 0.0, 0.5);
    }
}

TEST(CubicResamplerTest, EqualRatesPassFramesThroughTwoFramesLate) {
    host::CubicResampler r(2, 11025, 11025);
    const std::vector<float> in{1, -1, 2, -2, 3, -3, 4, -4};
    std::vector<float> out;
    r.process(in.data(), 4, out);
    // Four stereo frames in give four out: two of silence, then the first two of the input. The
    // last two are still held back.
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 1, -1, 2, -2}));
}

TEST(SincResampleTest, ToneKeepsItsFrequencyAndWhatLiesAboveTheNewNyquistIsGone) {
    for (const RateCase& c : RATE_CASES) {
        SCOPED_TRACE(std::to_string(c.in_hz) + " -> " + std::to_string(c.out_hz));
        const std::vector<float> out =
            host::sinc_resample(sine(c.tone_hz, c.in_hz, c.in_hz), c.in_hz, c.out_hz);
        EXPECT_EQ(out.size(), size_t(c.out_hz));
        EXPECT_NEAR(frequency_of(out, c.out_hz, 100), c.tone_hz, c.tone_hz * 1e-4);
        // Here 100 samples are dropped at each end, which allows a tighter limit of 1% on the
        // level.
        EXPECT_NEAR(amplitude_at(std::vector<float>(out.begin(), out.end() - 100), c.tone_hz, c.out_hz, 100),
                    0.5, 0.005);
    }
    // 8 kHz from 44100 Hz to 11025 Hz would fold back to 3025 Hz.
    const std::vector<float> high = host::sinc_resample(sine(8000, 44100, 44100), 44100, 11025);
    // The tone went in at 0.5, so at most 0.005 of it may remain at the folded frequency.
    EXPECT_LT(amplitude_at(high, 3025, 11025, 100), 0.5 * 0.01);  // below -40 dB
    EXPECT_EQ(host::sinc_resample({1, 2, 3}, 8000, 8000), (std::vector<float>{1, 2, 3}));
}

}  // namespace
