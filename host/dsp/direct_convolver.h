// Short FIR filters from several inputs to several outputs, tap by tap: each frame out has the frame
// in (no latency). For filters of a few hundred taps at a low rate (the headphones' responses at the
// card's 11 kHz) this is cheaper than an FFT convolution where it counts, in real time: a device
// period's frames come every 10 ms to a thread whose caches have gone cold in between, and one tight
// loop over a few kilobytes of taps and history costs far less than bringing back the transforms'
// code and tables each time (15 us a wake against 40, bench/wake_bench.cpp).
//
// The loop runs on four-float vectors (SSE, any x86-64) or, where the processor has them, eight-float
// ones (AVX2); each frame's sum is made in the same order either way, so the output is the same to
// the bit.
#pragma once

#include <cstddef>
#include <vector>

namespace host {

class DirectConvolver {
  public:
    // Best: the widest vectors the processor has; Baseline: four-float ones (for comparison).
    enum class Vectors { Best, Baseline };

    DirectConvolver(unsigned inputs, unsigned outputs, Vectors vectors = Vectors::Best);

    unsigned inputs() const { return inputs_; }
    unsigned outputs() const { return outputs_; }
    // Whether process() runs on eight-float vectors.
    bool wide() const { return wide_; }

    // The filter from `input` to `output` (none at first: that pair adds nothing). Setting a filter
    // starts every input afresh from silence.
    void set_filter(unsigned input, unsigned output, const float* taps, size_t count);
    void reset();

    // `count` frames of `inputs()` interleaved samples in, as many frames of `outputs()` out
    // (written, not added to).
    void process(const float* in, size_t count, float* out);

    // One input's share of a pass over the chunk (direct_convolver.cpp).
    struct Run {
        const float* x;
        const float* taps;
        size_t length;
    };

  private:
    struct Pair {                 // one input to two outputs (the second maybe none): one pass
        size_t length = 0;        // taps, zero-padded to the vectors' width; 0 when neither has a filter
        std::vector<float> taps;  // the two outputs' taps side by side, the oldest sample's first
    };
    void process_chunk(const float* in, size_t count, float* out);
    Pair& pair(unsigned input, unsigned first_output) {
        return pairs_[input * pairs_per_input_ + first_output / 2];
    }

    unsigned inputs_, outputs_, pairs_per_input_;
    bool wide_;
    std::vector<std::vector<float>> taps_;  // per input * outputs + output, as set (none: empty)
    std::vector<Pair> pairs_;
    size_t longest_ = 0;  // the longest Pair::length
    // Per input: the last longest_ samples, then the chunk being convolved and a group's slack.
    std::vector<std::vector<float>> history_;
    std::vector<float> planar_;  // per output: the chunk's frames
    std::vector<Run> runs_;      // process_chunk()'s, kept for its room
};

}  // namespace host
