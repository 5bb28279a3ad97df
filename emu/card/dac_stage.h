// The card's DAC stage as far as the engine feeds it: every stereo frame (or mono sample, sent to
// both sides) that reached the converters, with the machine time it was converted. The newest
// `capacity` frames are kept for tests and tools (none: the run keeps no history).
#pragma once

#include <cstddef>
#include <cstdint>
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
    explicit DacStage(size_t capacity) : ring_(capacity) {}
    void reset() {
        head_ = 0;
        size_ = 0;
        total_ = 0;
    }
    void push(const DacFrame& f) {
        ++total_;
        if (ring_.empty()) return;
        size_t at = head_ + size_;
        if (at >= ring_.size()) at -= ring_.size();
        ring_[at] = f;
        if (size_ < ring_.size())
            ++size_;
        else if (++head_ == ring_.size())
            head_ = 0;
    }
    // Whether frames are kept at all; when not, a run of them only needs counting.
    bool keeps() const { return !ring_.empty(); }
    void count_unkept(uint64_t frames) { total_ += frames; }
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

  private:
    std::vector<DacFrame> ring_;
    size_t head_ = 0;
    size_t size_ = 0;
    uint64_t total_ = 0;
};

}  // namespace emu
