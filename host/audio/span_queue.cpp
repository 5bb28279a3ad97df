#include "host/audio/span_queue.h"

#include <algorithm>
#include <cstring>

#include "host/files/hand_off.h"

namespace host {

SpanQueue::SpanQueue(size_t buffers, size_t frames_per_buffer)
    : buffers_(std::max<size_t>(buffers, 1)), frames_per_buffer_(std::max<size_t>(frames_per_buffer, 1)) {
    for (Buffer& b : buffers_) b.samples.resize(2 * frames_per_buffer_);
}

void SpanQueue::put(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
    if (frames == 0) return;
    own_current();
    if (current().frames > 0 && current().frames + frames > frames_per_buffer_) {
        hand_over();
        own_current();
    }
    Buffer& b = current();
    if (b.samples.size() < 2 * (b.frames + frames)) b.samples.resize(2 * (b.frames + frames));
    std::memcpy(b.samples.data() + 2 * b.frames, left_right, 2 * frames * sizeof(int16_t));
    b.frames += frames;
    // Two spans in a row at one rate are still two calls, as the card made them.
    b.spans.push_back({frames, rate_hz});
    if (b.frames >= frames_per_buffer_) hand_over();
}

// The buffer to fill is free once the consumer has given back what it held of it.
void SpanQueue::own_current() {
    if (filling_) return;
    wait_for_hand_off(mutex_, space_, [this] { return produced_ - consumed_ < buffers_.size(); });
    filling_ = true;
}

void SpanQueue::hand_over() {
    filling_ = false;
    {
        std::lock_guard lock(mutex_);
        ++produced_;
    }
    work_.notify_one();
}

void SpanQueue::close() {
    if (filling_ && current().frames > 0) hand_over();
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    work_.notify_one();
}

SpanQueue::Buffer* SpanQueue::take() {
    wait_for_hand_off(mutex_, work_, [this] { return consumed_ < produced_ || closed_; });
    // (Closed, it is still emptied first.)
    return consumed_ < produced_ ? &buffers_[consumed_ % buffers_.size()] : nullptr;
}

void SpanQueue::give_back(Buffer* buffer) {
    buffer->spans.clear();
    buffer->frames = 0;
    {
        std::lock_guard lock(mutex_);
        ++consumed_;
    }
    space_.notify_one();
}

}  // namespace host
