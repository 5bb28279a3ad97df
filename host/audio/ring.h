// The ring of finished frames between the machine's thread (the one producer) and the audio
// device's callback (the one consumer). Lock-free: each side owns one index and reads the other's
// with acquire ordering, so the callback never waits on the machine. A full ring drops what does
// not fit (the machine is ahead of the device); an empty one leaves the rest of the callback's
// buffer silent (the machine is behind).
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace host {

class AudioRing {
  public:
    // The capacity is rounded up to a power of two frames of `channels` samples.
    AudioRing(size_t capacity_frames, unsigned channels);
    AudioRing(const AudioRing&) = delete;
    AudioRing& operator=(const AudioRing&) = delete;

    size_t capacity() const { return mask_ + 1; }
    unsigned channels() const { return channels_; }
    // Frames waiting; exact on either side for its own purposes, a snapshot for anyone else.
    size_t size() const;

    // Producer: copies up to `frames` frames in; returns how many fitted.
    size_t push(const float* frames, size_t count);
    // Consumer: copies up to `frames` frames out; returns how many there were.
    size_t pop(float* out, size_t count);
    // Consumer: drops up to `count` of the oldest frames; returns how many went.
    size_t skip(size_t count);

  private:
    unsigned channels_;
    size_t mask_;
    std::vector<float> samples_;
    alignas(64) std::atomic<size_t> write_{0};  // frames ever pushed; written by the producer only
    alignas(64) std::atomic<size_t> read_{0};   // frames ever popped; written by the consumer only
};

// The device callback's whole job: fill `out` with `count` frames from the ring, silence for
// whatever the ring cannot give. Returns the number of silent frames (an underrun when not 0).
size_t drain_or_silence(AudioRing& ring, float* out, size_t count);

}  // namespace host
