// Long FIR filters from several inputs to several outputs, frame by frame: uniformly partitioned
// overlap-save convolution (FFTW). Each filter is cut into partitions of BLOCK samples whose spectra
// are kept; each input's last blocks are kept as spectra too (a frequency-domain delay line), so a
// block of output costs one FFT per input, one inverse per output, and a multiply-add per partition
// in between, instead of a multiply-add per tap and sample.
//
// Output lags input by exactly `block` frames: a block is convolved once it is whole. Keep the block
// small (a few milliseconds) where what is heard must follow a change at once.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace host {

class PartitionedConvolver {
  public:
    // `block` is a power of two.
    PartitionedConvolver(unsigned inputs, unsigned outputs, size_t block);
    ~PartitionedConvolver();
    PartitionedConvolver(const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator=(const PartitionedConvolver&) = delete;

    unsigned inputs() const { return inputs_; }
    unsigned outputs() const { return outputs_; }
    size_t block() const { return block_; }
    size_t latency_frames() const { return block_; }

    // The filter from `input` to `output` (none at first: that pair adds nothing). Setting a filter
    // starts every input afresh from silence.
    void set_filter(unsigned input, unsigned output, const float* taps, size_t count);
    void reset();

    // `count` frames of `inputs()` interleaved samples in, as many frames of `outputs()` out.
    void process(const float* in, size_t count, float* out);

  private:
    struct Fft;
    void convolve_block();

    unsigned inputs_, outputs_;
    size_t block_, bins_;
    size_t partitions_ = 0;           // of the longest filter
    std::unique_ptr<Fft> fft_;
    // Spectra, split into real and imaginary parts so that the multiply-add vectorises.
    // filter_[(input * outputs + output) * partitions + p]: bins_ reals then bins_ imaginaries.
    std::vector<std::vector<float>> filter_;
    std::vector<size_t> filter_partitions_;  // per pair, 0 for none
    std::vector<std::vector<float>> history_;  // per input: the last `partitions_` spectra, a ring
    size_t newest_ = 0;                         // ring position of the newest spectrum
    std::vector<float> window_;                 // per input: the last two blocks of samples
    std::vector<float> pending_;                // per output: the block being played out
    size_t filled_ = 0;                         // frames of the current block taken in
    std::vector<float> sum_re_, sum_im_;
};

}  // namespace host
