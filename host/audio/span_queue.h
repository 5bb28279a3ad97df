// Spans of the card's stereo frames handed from one thread (the machine's) to another (the fanout's
// worker), in order, each span kept whole with its rate so that the worker sees the very calls the
// card made. A fixed set of buffers, reused: the producer gathers spans into one until the next
// would not fit, then hands it over; when every buffer is handed over and not yet given back, the
// producer waits, so that memory stays bounded however far ahead the machine runs. (A span longer
// than a buffer gets a buffer to itself, grown to fit it once.)
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace host {

class SpanQueue {
  public:
    struct Span {
        size_t frames;
        uint32_t rate_hz;
    };
    struct Buffer {
        std::vector<int16_t> samples;  // the spans' frames one after another, left then right
        std::vector<Span> spans;
        size_t frames = 0;
    };

    SpanQueue(size_t buffers, size_t frames_per_buffer);

    // The producer's side. put() copies the frames; close() hands over what is gathered and says
    // that nothing more comes.
    void put(const int16_t* left_right, size_t frames, uint32_t rate_hz);
    void close();

    // The consumer's side: the next buffer, waiting for it; null once the queue is closed and every
    // buffer taken. Each buffer taken is given back (emptied) before the next is taken.
    Buffer* take();
    void give_back(Buffer* buffer);

  private:
    void own_current();
    void hand_over();
    Buffer& current() { return buffers_[produced_ % buffers_.size()]; }

    std::vector<Buffer> buffers_;
    size_t frames_per_buffer_;
    // Buffers handed over and given back since the start: the producer fills buffer
    // produced_ % size, the consumer empties consumed_ % size. Changed under the mutex, read
    // without it too (host/files/hand_off.h).
    std::atomic<size_t> produced_ = 0, consumed_ = 0;
    std::atomic<bool> closed_ = false;
    bool filling_ = false;  // the producer has buffer produced_ % size to itself
    std::mutex mutex_;
    std::condition_variable space_, work_;
};

}  // namespace host
