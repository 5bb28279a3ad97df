#include "host/dsp/inverse_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double gain_db(const std::vector<float>& taps, double cycles_per_sample) {
    double re = 0, im = 0;
    for (size_t n = 0; n < taps.size(); ++n) {
        re += taps[n] * std::cos(2 * M_PI * cycles_per_sample * double(n));
        im -= taps[n] * std::sin(2 * M_PI * cycles_per_sample * double(n));
    }
    return 10 * std::log10(re * re + im * im);
}

std::vector<float> convolved(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> out(a.size() + b.size() - 1, 0.0f);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t k = 0; k < b.size(); ++k) out[i + k] += a[i] * b[k];
    return out;
}

// A response with a deep dip in the lows and a peak above (the two ears averaged as one): the
// equaliser makes it flat where the boost is within its cap, holds the cap where it is not, and
// is minimum phase (its energy at its start, so it adds no delay).
TEST(InverseFilterTest, FlattensTheResponseWithinTheCapAndAddsNoDelay) {
    const std::vector<float> ear_a = {0.2f, -0.15f, 0.6f, 0.3f, -0.1f};
    const std::vector<float> ear_b = {0.0f, 0.25f, -0.2f, 0.5f, 0.2f, -0.1f};
    const std::vector<float> eq = host::minimum_phase_inverse({&ear_a, &ear_b}, 64, 20);
    ASSERT_EQ(eq.size(), 64u);
    for (double f = 0.02; f < 0.48; f += 0.02) {
        const double mean = 10 * std::log10(0.5 * (std::pow(10, gain_db(convolved(ear_a, eq), f) / 10) +
                                                   std::pow(10, gain_db(convolved(ear_b, eq), f) / 10)));
        const double before =
            10 *
            std::log10(0.5 * (std::pow(10, gain_db(ear_a, f) / 10) + std::pow(10, gain_db(ear_b, f) / 10)));
        if (before > -19)
            EXPECT_NEAR(mean, 0, 1) << "at " << f << " cycles per sample";
        else
            EXPECT_NEAR(mean, before + 20, 1.5) << "at " << f << " cycles per sample (capped)";
    }
    double head = 0, all = 0;
    for (size_t k = 0; k < eq.size(); ++k) (k < 8 ? head : all) += double(eq[k]) * eq[k];
    all += head;
    EXPECT_GT(head / all, 0.9);
}

}  // namespace
