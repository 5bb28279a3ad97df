#include "host/dsp/partitioned_convolver.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Two inputs to two outputs, filters of awkward lengths (shorter than a block, several blocks and a
// bit, none at all), fed in uneven pieces: the output is the direct convolution, `late` frames late.
void expect_direct_convolution(size_t direct_taps, size_t late) {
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
    host::PartitionedConvolver c(2, 2, BLOCK, direct_taps);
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
    expect_direct_convolution(0, 16);
}

// With the first taps convolved directly, nothing is late: each frame out has the frame in. The
// direct part is whole blocks (5 taps make one), and may leave one partition of the 53-tap filter
// to the transform, or none (then there is no transform at all).
TEST(PartitionedConvolverTest, WithADirectPartEqualsDirectConvolutionAtOnce) {
    for (size_t direct : {5, 16, 32, 48, 64}) {
        SCOPED_TRACE(direct);
        expect_direct_convolution(direct, 0);
    }
}

TEST(PartitionedConvolverTest, TransformsOnlyWhatTheDirectPartDoesNotTake) {
    const std::vector<float> taps(53, 0.5f);
    struct Case {
        size_t direct_taps;
        size_t rounded;
        bool transforms;
    };
    for (const Case& k : {Case{0, 0, true}, Case{5, 16, true}, Case{48, 48, true}, Case{53, 64, false}}) {
        host::PartitionedConvolver c(1, 1, 16, k.direct_taps);
        c.set_filter(0, 0, taps.data(), taps.size());
        EXPECT_EQ(c.direct_taps(), k.rounded) << k.direct_taps;
        EXPECT_EQ(c.transforms(), k.transforms) << k.direct_taps;
    }
}

TEST(PartitionedConvolverTest, RefusesABlockThatIsNotAPowerOfTwo) {
    EXPECT_THROW(host::PartitionedConvolver(1, 1, 24), std::invalid_argument);
}

}  // namespace
