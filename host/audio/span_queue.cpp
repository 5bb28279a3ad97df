/*
 * Gathers the producer's spans in one ring slot at a time, handing each over once full or at
 * close(); the consumer empties a slot before returning it for reuse.
 */
#include "host/audio/span_queue.h"

#include <algorithm>
#include <cstring>

namespace host {

SpanQueue::SpanQueue(size_t buffers, size_t frames_per_buffer)
    : ring_(buffers), frames_per_buffer_(std::max<size_t>(frames_per_buffer, 1)) {
    for (Buffer& b : ring_.slots()) b.samples.resize(2 * frames_per_buffer_);
}

void SpanQueue::put(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
    if (frames == 0) return;
    if (!filling_) filling_ = &ring_.fill();
    // With 1000-frame buffers, 900 gathered and 200 coming, the 900 go first. An empty slot skips
    // this, so an oversized span reaches the resize below.
    if (filling_->frames > 0 && filling_->frames + frames > frames_per_buffer_) {
        ring_.hand_over();
        filling_ = &ring_.fill();
    }
    Buffer& b = *filling_;
    if (b.samples.size() < 2 * (b.frames + frames)) b.samples.resize(2 * (b.frames + frames));
    std::memcpy(b.samples.data() + 2 * b.frames, left_right, 2 * frames * sizeof(int16_t));
    b.frames += frames;
    // Two spans in a row at one rate are still two calls, as the card made them.
    b.spans.push_back({frames, rate_hz});
    if (b.frames >= frames_per_buffer_) {
        ring_.hand_over();
        // The next put() asks for a slot, so any wait for one falls there.
        filling_ = nullptr;
    }
}

void SpanQueue::close() {
    if (filling_ && filling_->frames > 0) ring_.hand_over();
    filling_ = nullptr;
    ring_.close();
}

SpanQueue::Buffer* SpanQueue::take() {
    return ring_.take();
}

void SpanQueue::give_back(Buffer* buffer) {
    // Emptied before the ring gets it back, since the producer may then refill it.
    buffer->spans.clear();
    buffer->frames = 0;
    ring_.give_back();
}

}  // namespace host
