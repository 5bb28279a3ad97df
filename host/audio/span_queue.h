// Spans of the card's stereo frames handed from one thread (the machine's) to another (the fanout's
// worker), in order, each span kept whole with its rate so that the worker sees the very calls the
// card made. A fixed set of buffers, reused: the producer gathers spans into one until the next
// would not fit, then hands it over; when every buffer is handed over and not yet given back, the
// producer waits, so that memory stays bounded however far ahead the machine runs (HandOffRing,
// host/files/hand_off.h). (A span longer than a buffer gets a buffer to itself, grown to fit it
// once.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/files/hand_off.h"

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
    HandOffRing<Buffer> ring_;
    size_t frames_per_buffer_;
    Buffer* filling_ = nullptr;  // the ring's slot the producer gathers into, once it has one
};

}  // namespace host
