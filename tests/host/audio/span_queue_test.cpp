#include "host/audio/span_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

struct Span {
    std::vector<int16_t> samples;
    uint32_t rate_hz;
    bool operator==(const Span&) const = default;
};

// Spans of every kind of length against a queue of two small buffers: shorter than a buffer, one
// that fills it exactly, one that does not fit beside the last, one longer than a whole buffer,
// runs of single frames, a change of rate. The consumer must see each span whole, in order, with
// its rate, while the producer waits for it whenever both buffers are handed over.
TEST(SpanQueueTest, EverySpanComesOutWholeAndInOrder) {
    const size_t lengths[] = {1, 100, 1024, 1000, 30, 5000, 1, 1, 1, 1023, 2, 700, 2048, 1, 999};
    std::vector<Span> sent;
    int16_t next = 1;
    for (int round = 0; round < 40; ++round)
        for (size_t i = 0; i < std::size(lengths); ++i) {
            Span s{std::vector<int16_t>(2 * lengths[i]), i == 7 ? 22050u : 11025u};
            for (int16_t& v : s.samples) v = next++;
            sent.push_back(s);
        }

    host::SpanQueue queue(2, 1024);
    std::vector<Span> received;
    std::thread consumer([&] {
        while (host::SpanQueue::Buffer* b = queue.take()) {
            const int16_t* at = b->samples.data();
            size_t frames = 0;
            for (const host::SpanQueue::Span& s : b->spans) {
                received.push_back({std::vector<int16_t>(at, at + 2 * s.frames), s.rate_hz});
                at += 2 * s.frames;
                frames += s.frames;
            }
            EXPECT_EQ(frames, b->frames);
            queue.give_back(b);
        }
    });
    for (const Span& s : sent) queue.put(s.samples.data(), s.samples.size() / 2, s.rate_hz);
    queue.close();
    consumer.join();
    ASSERT_EQ(received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(received[i], sent[i]) << "span " << i;
}

TEST(SpanQueueTest, AQueueClosedEmptyEndsAtOnce) {
    host::SpanQueue queue(4, 256);
    queue.close();
    EXPECT_EQ(queue.take(), nullptr);
}

}  // namespace
