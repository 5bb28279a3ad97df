// Long FIR filters from several inputs to several outputs, frame by frame: uniformly partitioned
// overlap-save convolution (FFTW). Each filter is cut into partitions of BLOCK samples whose spectra
// are kept; each input's last blocks are kept as spectra too (a frequency-domain delay line), so a
// block of output costs one FFT per input, one inverse per output, and a multiply-add per partition
// in between, instead of a multiply-add per tap and sample.
//
// Output lags input by exactly `block` frames: a block is convolved once it is whole. Keep the block
// small (a few milliseconds) where what is heard must follow a change at once, or give it a direct
// head: the filters' first partition is then convolved tap by tap as the frames come (the frame
// out is the frame in's own), and the rest by FFT as before, each block's share ready a block
// early. Nothing is late then; the head costs `block` multiply-adds a frame and filter, so it pays
// for small blocks only.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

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
    bool operator==(const Aligned64Allocator<U>&) const { return true; }
};
using AlignedFloats = std::vector<float, Aligned64Allocator<float>>;

class PartitionedConvolver {
  public:
    // `block` is a power of two, at least 8.
    PartitionedConvolver(unsigned inputs, unsigned outputs, size_t block, bool direct_head = false);
    ~PartitionedConvolver();
    PartitionedConvolver(const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator=(const PartitionedConvolver&) = delete;

    unsigned inputs() const { return inputs_; }
    unsigned outputs() const { return outputs_; }
    size_t block() const { return block_; }
    size_t latency_frames() const { return head_ ? 0 : block_; }

    // The filter from `input` to `output` (none at first: that pair adds nothing). Setting a filter
    // starts every input afresh from silence.
    void set_filter(unsigned input, unsigned output, const float* taps, size_t count);
    void reset();

    // `count` frames of `inputs()` interleaved samples in, as many frames of `outputs()` out.
    void process(const float* in, size_t count, float* out);

  private:
    struct Fft;
    void convolve_block();
    // The direct head's share of `count` frames from the current block's frame `from` on, added to
    // `out` (one output's frames, contiguous).
    void add_head(unsigned output, size_t from, size_t count, float* out) const;

    unsigned inputs_, outputs_;
    size_t block_, bins_;
    size_t stride_;  // floats from one spectrum's reals to its imaginaries: bins_, rounded up to 64 bytes
    bool head_;
    std::vector<std::vector<float>> head_taps_;  // per pair: the first block's taps, last first
    std::vector<std::vector<float>> head_wide_;  // the same, each tap four times (a vector's lanes)
    size_t partitions_ = 0;           // of the longest filter
    std::unique_ptr<Fft> fft_;
    // Spectra, split into real and imaginary parts so that the multiply-add vectorises, each
    // stride_ reals (bins_ of them, then zeros) and stride_ imaginaries.
    // filter_[input * outputs + output]: the partitions' spectra in order.
    std::vector<AlignedFloats> filter_;
    std::vector<size_t> filter_partitions_;  // per pair, 0 for none
    std::vector<AlignedFloats> history_;  // per input: the last `partitions_` spectra, a ring
    size_t newest_ = 0;                         // ring position of the newest spectrum
    std::vector<float> window_;                 // per input: the last two blocks of samples
    std::vector<float> pending_;                // per output: the block being played out
    size_t filled_ = 0;                         // frames of the current block taken in
    AlignedFloats sum_re_, sum_im_;
    std::vector<float> run_;  // one output's frames of the current run
};

}  // namespace host
