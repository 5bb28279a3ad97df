// The card's DAC stage as far as the engine feeds it: every stereo frame (or mono sample, sent to
// both sides) that reached the converters, with the machine time it was converted. The newest
// `capacity` frames are kept for tests and tools; on_frame sees each one as it comes (the audio
// path's tap).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "emu/scheduler.h"

namespace emu {

struct DacFrame {
    TimeNs at_ns;
    int16_t left;
    int16_t right;
    friend bool operator==(const DacFrame&, const DacFrame&) = default;
};

class DacStage {
  public:
    explicit DacStage(size_t capacity) : ring_(capacity ? capacity : 1) {}
    void reset() {
        head_ = 0;
        size_ = 0;
        total_ = 0;
    }
    void push(const DacFrame& f) {
        ring_[(head_ + size_) % ring_.size()] = f;
        if (size_ < ring_.size())
            ++size_;
        else
            head_ = (head_ + 1) % ring_.size();
        ++total_;
        if (on_frame) on_frame(f);
    }
    // The kept frames, oldest first.
    size_t size() const { return size_; }
    const DacFrame& operator[](size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
    std::vector<DacFrame> frames() const {
        std::vector<DacFrame> out;
        out.reserve(size_);
        for (size_t i = 0; i < size_; ++i) out.push_back((*this)[i]);
        return out;
    }
    // Frames converted since power-on, kept or not.
    uint64_t total() const { return total_; }

    std::function<void(const DacFrame&)> on_frame;

  private:
    std::vector<DacFrame> ring_;
    size_t head_ = 0;
    size_t size_ = 0;
    uint64_t total_ = 0;
};

}  // namespace emu
