#include "host/dsp/direct_convolver.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<float> random_floats(std::mt19937& gen, size_t n) {
    std::uniform_real_distribution<float> d(-1, 1);
    std::vector<float> v(n);
    for (float& x : v) x = d(gen);
    return v;
}

constexpr unsigned INPUTS = 3, OUTPUTS = 3;  // an odd count: the last output has no partner
constexpr size_t FRAMES = 1500;

struct Filters {
    std::vector<float> taps[INPUTS][OUTPUTS];
};

// Lengths: a single tap, a few, more than a chunk's frames, one filter that is none at all, and
// pairs of outputs of unequal lengths.
Filters awkward_filters(std::mt19937& gen) {
    Filters f;
    const size_t lengths[INPUTS][OUTPUTS] = {{1, 7, 0}, {300, 2, 33}, {17, 0, 600}};
    for (unsigned i = 0; i < INPUTS; ++i)
        for (unsigned o = 0; o < OUTPUTS; ++o) f.taps[i][o] = random_floats(gen, lengths[i][o]);
    return f;
}

// The frames out of a convolver given `filters`, fed in uneven pieces (one longer than a chunk).
std::vector<float> convolve(host::DirectConvolver::Vectors vectors, const Filters& filters,
                            const std::vector<float>& in) {
    host::DirectConvolver c(INPUTS, OUTPUTS, vectors);
    for (unsigned i = 0; i < INPUTS; ++i)
        for (unsigned o = 0; o < OUTPUTS; ++o)
            if (!filters.taps[i][o].empty())
                c.set_filter(i, o, filters.taps[i][o].data(), filters.taps[i][o].size());
    std::vector<float> out(OUTPUTS * FRAMES, 99.0f);
    const size_t pieces[] = {1, 118, 5, 700, 31, 64};
    for (size_t at = 0, k = 0; at < FRAMES; at += pieces[k % std::size(pieces)], ++k) {
        const size_t n = std::min(pieces[k % std::size(pieces)], FRAMES - at);
        c.process(in.data() + INPUTS * at, n, out.data() + OUTPUTS * at);
    }
    return out;
}

TEST(DirectConvolverTest, EqualsTheConvolutionAtOnceWithEitherVectors) {
    std::mt19937 gen(5);
    const Filters filters = awkward_filters(gen);
    const std::vector<float> in = random_floats(gen, INPUTS * FRAMES);
    for (auto vectors : {host::DirectConvolver::Vectors::Best, host::DirectConvolver::Vectors::Baseline}) {
        SCOPED_TRACE(vectors == host::DirectConvolver::Vectors::Best ? "best" : "baseline");
        const std::vector<float> out = convolve(vectors, filters, in);
        for (size_t n = 0; n < FRAMES; ++n)
            for (unsigned o = 0; o < OUTPUTS; ++o) {
                double want = 0;
                for (unsigned i = 0; i < INPUTS; ++i)
                    for (size_t k = 0; k < filters.taps[i][o].size() && k <= n; ++k)
                        want += double(filters.taps[i][o][k]) * in[INPUTS * (n - k) + i];
                ASSERT_NEAR(out[OUTPUTS * n + o], want, 1e-4) << "frame " << n << " output " << o;
            }
    }
}

// The sums are made in one order whatever the vectors, so a listening file does not depend on the
// processor it was made on.
TEST(DirectConvolverTest, TheWideVectorsGiveTheSameBits) {
    std::mt19937 gen(6);
    const Filters filters = awkward_filters(gen);
    const std::vector<float> in = random_floats(gen, INPUTS * FRAMES);
    EXPECT_EQ(convolve(host::DirectConvolver::Vectors::Best, filters, in),
              convolve(host::DirectConvolver::Vectors::Baseline, filters, in));
}

TEST(DirectConvolverTest, SettingAFilterStartsFromSilence) {
    host::DirectConvolver c(1, 2);
    const float taps[3] = {1, 0.5f, 0.25f};
    c.set_filter(0, 0, taps, 3);
    const float loud[4] = {1, 1, 1, 1};
    float out[8];
    c.process(loud, 4, out);
    c.set_filter(0, 1, taps, 3);  // the other output: the first one's past goes too
    const float quiet[2] = {0, 0};
    c.process(quiet, 2, out);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], 0.0f) << k;
}

}  // namespace
