// Long FIR filters from several inputs to several outputs, frame by frame: uniformly partitioned
// overlap-save convolution (FFTW). Each filter is cut into partitions of BLOCK samples whose spectra
// are kept; each input's last blocks are kept as spectra too (a frequency-domain delay line), so a
// block of output costs one FFT per input, one inverse per output, and a multiply-add per partition
// in between, instead of a multiply-add per tap and sample.
//
// Output lags input by exactly `block` frames: a block is convolved once it is whole. Keep the block
// small (a few milliseconds) where what is heard must follow a change at once, or give it a direct
// part: the filters' first `direct_taps` taps (whole blocks) are then convolved tap by tap as the
// frames come (DirectConvolver: the frame out has the frame in's own), and the rest by FFT as
// before, each block's share ready a block early. Nothing is late then; the direct part costs its
// taps in multiply-adds a frame and filter, so it pays for a block or two, or for filters so short
// that it takes them whole: then no transform is made at all.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "host/dsp/direct_convolver.h"

namespace host {

// Arrays on 64-byte boundaries, so that FFTW may take its vector code for any of them.
template <class T>
struct Aligned64Allocator {
    using value_type = T;
    static constexpr std::align_val_t ALIGN{64};
    Aligned64Allocator() = default;
    template <class U>
    Aligned64Allocator(const Aligned64Allocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), ALIGN)); }
    void deallocate(T* p, size_t) { ::operator delete(p, ALIGN); }
    template <class U>
    bool operator==(const Aligned64Allocator<U>&) const {
        return true;
    }
};
using AlignedFloats = std::vector<float, Aligned64Allocator<float>>;

class PartitionedConvolver {
  public:
    // `block` is a power of two, at least 8; `direct_taps` is rounded up to whole blocks.
    PartitionedConvolver(unsigned inputs, unsigned outputs, size_t block, size_t direct_taps = 0);
    ~PartitionedConvolver();
    PartitionedConvolver(const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator=(const PartitionedConvolver&) = delete;

    unsigned inputs() const { return inputs_; }
    unsigned outputs() const { return outputs_; }
    size_t block() const { return block_; }
    size_t latency_frames() const { return direct_ ? 0 : block_; }
    size_t direct_taps() const { return direct_taps_; }
    // Whether any filter reaches past the direct part (then FFTW is used).
    bool transforms() const { return transformed_; }

    // The filter from `input` to `output` (none at first: that pair adds nothing). Setting a filter
    // starts every input afresh from silence.
    void set_filter(unsigned input, unsigned output, const float* taps, size_t count);
    void reset();

    // `count` frames of `inputs()` interleaved samples in, as many frames of `outputs()` out.
    void process(const float* in, size_t count, float* out);

  private:
    struct Fft;
    void convolve_block();
    // The block just taken in, each input's, into the newest place of its history.
    void transform_inputs();

    unsigned inputs_, outputs_;
    size_t block_, bins_;
    size_t stride_;  // floats from one spectrum's reals to its imaginaries: bins_, rounded up to 64 bytes
    size_t direct_taps_;                       // a multiple of block_
    std::unique_ptr<DirectConvolver> direct_;  // null without a direct part
    bool transformed_ = false;                 // some filter has partitions past the direct part
    size_t partitions_ = 0;                    // of the longest filter
    std::unique_ptr<Fft> fft_;                 // made for the first filter that needs it
    // Spectra, split into real and imaginary parts so that the multiply-add vectorises, each
    // stride_ reals (bins_ of them, then zeros) and stride_ imaginaries.
    // filter_[input * outputs + output]: the partitions' spectra in order.
    std::vector<AlignedFloats> filter_;
    std::vector<size_t> filter_partitions_;  // per pair, 0 for none past the direct part
    std::vector<AlignedFloats> history_;     // per input: the last `partitions_` spectra, a ring
    size_t newest_ = 0;                      // ring position of the newest spectrum
    std::vector<float> window_;              // per input: the last two blocks of samples
    std::vector<float> pending_;             // per output: the block being played out
    size_t filled_ = 0;                      // frames of the current block taken in
    AlignedFloats sum_re_, sum_im_;
};

}  // namespace host
