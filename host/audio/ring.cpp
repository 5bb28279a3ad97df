/*
 * Moves float frames through a power-of-two store by two running counts, masked down just to find
 * a slot. Their difference is the number of frames waiting, so full and empty stay distinct
 * without a spare slot. push and pop copy first and then release their own count, which is what
 * lets the other side use those slots.
 */
#include "host/audio/ring.h"

#include <algorithm>
#include <bit>

namespace host {

// The mask works for powers of two alone: 1000 frames become 1024 with mask 1023, and 0 becomes 1.
AudioRing::AudioRing(size_t capacity_frames, unsigned channels)
    : channels_(channels),
      mask_(std::bit_ceil(std::max<size_t>(capacity_frames, 1)) - 1),
      samples_((mask_ + 1) * channels) {}

size_t AudioRing::size() const {
    return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
}

size_t AudioRing::push(const float* frames, size_t count) {
    const size_t w = write_.load(std::memory_order_relaxed);
    const size_t r = read_.load(std::memory_order_acquire);
    // With capacity 8, w 14 and r 9, 5 frames wait and 3 fit: from slot 6, two reach the end and
    // one goes to slot 0.
    const size_t n = std::min(count, capacity() - (w - r));
    // At most two runs: up to the end of the storage, then from its start.
    const size_t start = w & mask_;
    const size_t first = std::min(n, capacity() - start);
    std::copy_n(frames, first * channels_, samples_.begin() + ptrdiff_t(start * channels_));
    std::copy_n(frames + first * channels_, (n - first) * channels_, samples_.begin());
    write_.store(w + n, std::memory_order_release);
    return n;
}

size_t AudioRing::pop(float* out, size_t count) {
    const size_t r = read_.load(std::memory_order_relaxed);
    const size_t w = write_.load(std::memory_order_acquire);
    const size_t n = std::min(count, w - r);
    const size_t start = r & mask_;
    const size_t first = std::min(n, capacity() - start);
    std::copy_n(samples_.begin() + ptrdiff_t(start * channels_), first * channels_, out);
    std::copy_n(samples_.begin(), (n - first) * channels_, out + first * channels_);
    // Stored after the copy out, since the producer may overwrite these slots once it sees the new
    // count.
    read_.store(r + n, std::memory_order_release);
    return n;
}

size_t AudioRing::skip(size_t count) {
    const size_t r = read_.load(std::memory_order_relaxed);
    const size_t n = std::min(count, write_.load(std::memory_order_acquire) - r);
    read_.store(r + n, std::memory_order_release);
    return n;
}

size_t drain_or_silence(AudioRing& ring, float* out, size_t count) {
    const size_t got = ring.pop(out, count);
    // If 480 frames are wanted and 300 were there, the last 180 are zeroed and 180 is returned.
    std::fill(out + got * ring.channels(), out + count * ring.channels(), 0.0f);
    return count - got;
}

}  // namespace host
