#include "host/audio/ring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<float> counting(float from, size_t frames, unsigned channels) {
    std::vector<float> v(frames * channels);
    for (size_t i = 0; i < v.size(); ++i) v[i] = from + float(i);
    return v;
}

TEST(AudioRingTest, KeepsOrderAcrossTheWrapAndDropsWhatDoesNotFit) {
    host::AudioRing ring(6, 2);  // rounded up to 8 frames
    ASSERT_EQ(ring.capacity(), 8u);
    std::vector<float> out(16);
    // Move the indices near the end of the storage first.
    EXPECT_EQ(ring.push(counting(0, 5, 2).data(), 5), 5u);
    EXPECT_EQ(ring.pop(out.data(), 5), 5u);
    // Six frames now straddle the end; of ten offered, eight fit.
    const std::vector<float> in = counting(100, 10, 2);
    EXPECT_EQ(ring.push(in.data(), 10), 8u);
    EXPECT_EQ(ring.size(), 8u);
    EXPECT_EQ(ring.pop(out.data(), 8), 8u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 16),
              std::vector<float>(in.begin(), in.begin() + 16));
    EXPECT_EQ(ring.size(), 0u);
}

TEST(AudioRingTest, UnderrunGivesWhatThereIsThenSilence) {
    host::AudioRing ring(8, 2);
    const std::vector<float> in = counting(1, 3, 2);
    ring.push(in.data(), 3);
    std::vector<float> out(10, -7.0f);
    EXPECT_EQ(host::drain_or_silence(ring, out.data(), 5), 2u);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
    EXPECT_EQ(host::drain_or_silence(ring, out.data(), 5), 5u);  // empty: all silence
    EXPECT_EQ(out, std::vector<float>(10, 0.0f));
}

// One thread pushes a counting sequence while another drains it: every sample arrives, in order.
TEST(AudioRingTest, ProducerAndConsumerOnTwoThreads) {
    host::AudioRing ring(64, 2);
    constexpr size_t FRAMES = 200000;
    std::thread producer([&] {
        size_t sent = 0;
        while (sent < FRAMES) {
            const size_t n = std::min<size_t>(37, FRAMES - sent);
            const std::vector<float> chunk = counting(float(2 * sent), n, 2);
            sent += ring.push(chunk.data(), n);
        }
    });
    size_t received = 0;
    bool in_order = true;
    std::vector<float> out(2 * 29);
    while (received < FRAMES) {
        const size_t n = ring.pop(out.data(), 29);
        for (size_t i = 0; i < 2 * n; ++i) in_order &= out[i] == float(2 * received + i);
        received += n;
    }
    producer.join();
    EXPECT_TRUE(in_order);
    EXPECT_EQ(ring.size(), 0u);
}

}  // namespace
