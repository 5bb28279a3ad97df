#include "host/dsp/partitioned_convolver.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Two inputs to two outputs, filters of awkward lengths (shorter than a block, several blocks and a
// bit, none at all), fed in uneven pieces: the output is the direct convolution, `late` frames late.
void expect_direct_convolution(bool head, size_t late) {
    constexpr size_t BLOCK = 16, FRAMES = 400;
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> d(-1, 1);
    auto random = [&](size_t n) {
        std::vector<float> v(n);
        for (float& x : v) x = d(gen);
        return v;
    };
    // taps[input][output]; input 1 reaches output 0 not at all.
    const std::vector<float> taps[2][2] = {{random(5), random(53)}, {{}, random(16)}};
    host::PartitionedConvolver c(2, 2, BLOCK, head);
    EXPECT_EQ(c.latency_frames(), late);
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned o = 0; o < 2; ++o)
            if (!taps[i][o].empty()) c.set_filter(i, o, taps[i][o].data(), taps[i][o].size());
    const std::vector<float> in = random(2 * FRAMES);
    std::vector<float> out(2 * FRAMES);
    for (size_t at = 0, piece = 1; at < FRAMES; at += piece, piece = piece % 37 + 5)
        c.process(in.data() + 2 * at, std::min(piece, FRAMES - at), out.data() + 2 * at);
    for (size_t n = 0; n < FRAMES; ++n)
        for (unsigned o = 0; o < 2; ++o) {
            double want = 0;
            for (unsigned i = 0; i < 2; ++i)
                for (size_t k = 0; k < taps[i][o].size(); ++k)
                    if (n >= late + k) want += double(taps[i][o][k]) * in[2 * (n - late - k) + i];
            ASSERT_NEAR(out[2 * n + o], want, 1e-4) << "frame " << n << " output " << o;
        }
}

TEST(PartitionedConvolverTest, EqualsDirectConvolutionOneBlockLate) {
    expect_direct_convolution(false, 16);
}

// With the first block's taps convolved directly, nothing is late: each frame out has the frame in.
TEST(PartitionedConvolverTest, WithADirectHeadEqualsDirectConvolutionAtOnce) {
    expect_direct_convolution(true, 0);
}

TEST(PartitionedConvolverTest, RefusesABlockThatIsNotAPowerOfTwo) {
    EXPECT_THROW(host::PartitionedConvolver(1, 1, 24), std::invalid_argument);
}

}  // namespace
