#include "host/dsp/partitioned_convolver.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "host/lazy/fftw_library.h"

namespace host {

// The two transforms of 2 * block points, real to split complex and back. FFTW's planner is not
// thread-safe; the convolver is planned and used on one thread.
struct PartitionedConvolver::Fft {
    explicit Fft(size_t n) : fftw(loaded_fftw()), size(n), time(n), re(n / 2 + 1), im(n / 2 + 1) {
        fftwf_iodim dim{int(n), 1, 1};
        const unsigned flags = FFTW_ESTIMATE | FFTW_UNALIGNED;
        forward = fftw.plan_guru_split_dft_r2c(1, &dim, 0, nullptr, time.data(), re.data(), im.data(), flags);
        inverse = fftw.plan_guru_split_dft_c2r(1, &dim, 0, nullptr, re.data(), im.data(), time.data(), flags);
        if (!forward || !inverse) throw std::runtime_error("FFTW could not plan a transform");
    }
    ~Fft() {
        fftw.destroy_plan(forward);
        fftw.destroy_plan(inverse);
    }
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    void to_spectrum(float* samples, float* out_re, float* out_im) {
        fftw.execute_split_dft_r2c(forward, samples, out_re, out_im);
    }
    // Destroys the spectrum it is given.
    void to_samples(float* in_re, float* in_im, float* samples) {
        fftw.execute_split_dft_c2r(inverse, in_re, in_im, samples);
    }

    static const FftwLibrary::Single& loaded_fftw() {
        std::string why;
        const FftwLibrary* library = load_fftw(why);
        if (!library) throw std::runtime_error(why);
        return library->f;
    }

    const FftwLibrary::Single& fftw;
    size_t size;
    std::vector<float> time, re, im;  // scratch, and the arrays the plans were made for
    fftwf_plan forward = nullptr, inverse = nullptr;
};

PartitionedConvolver::PartitionedConvolver(unsigned inputs, unsigned outputs, size_t block)
    : inputs_(inputs), outputs_(outputs), block_(block), bins_(block + 1),
      fft_(std::make_unique<Fft>(2 * block)), filter_(size_t(inputs) * outputs),
      filter_partitions_(size_t(inputs) * outputs, 0), history_(inputs), window_(size_t(inputs) * 2 * block),
      pending_(size_t(outputs) * block), sum_re_(bins_), sum_im_(bins_) {
    if (block == 0 || !std::has_single_bit(block)) throw std::invalid_argument("block must be a power of two");
    reset();
}

PartitionedConvolver::~PartitionedConvolver() = default;

void PartitionedConvolver::set_filter(unsigned input, unsigned output, const float* taps, size_t count) {
    const size_t pair = size_t(input) * outputs_ + output;
    const size_t n = 2 * block_;
    const size_t parts = (count + block_ - 1) / block_;
    std::vector<float>& spectra = filter_[pair];
    spectra.assign(parts * 2 * bins_, 0.0f);
    // FFTW's transforms are unnormalised: the round trip's 1/n is folded into the filter.
    const float scale = 1.0f / float(n);
    std::vector<float> padded(n);
    for (size_t p = 0; p < parts; ++p) {
        std::fill(padded.begin(), padded.end(), 0.0f);
        const size_t first = p * block_, last = std::min(count, first + block_);
        for (size_t k = first; k < last; ++k) padded[k - first] = taps[k] * scale;
        fft_->to_spectrum(padded.data(), spectra.data() + p * 2 * bins_, spectra.data() + p * 2 * bins_ + bins_);
    }
    filter_partitions_[pair] = parts;
    partitions_ = std::max<size_t>(1, *std::max_element(filter_partitions_.begin(), filter_partitions_.end()));
    reset();
}

void PartitionedConvolver::reset() {
    for (auto& h : history_) h.assign(partitions_ * 2 * bins_, 0.0f);
    std::fill(window_.begin(), window_.end(), 0.0f);
    std::fill(pending_.begin(), pending_.end(), 0.0f);
    newest_ = 0;
    filled_ = 0;
}

void PartitionedConvolver::process(const float* in, size_t count, float* out) {
    const size_t n = 2 * block_;
    for (size_t f = 0; f < count; ++f) {
        for (unsigned i = 0; i < inputs_; ++i) window_[i * n + block_ + filled_] = in[f * inputs_ + i];
        for (unsigned o = 0; o < outputs_; ++o) out[f * outputs_ + o] = pending_[o * block_ + filled_];
        if (++filled_ == block_) {
            convolve_block();
            filled_ = 0;
        }
    }
}

void PartitionedConvolver::convolve_block() {
    const size_t n = 2 * block_;
    newest_ = (newest_ + 1) % partitions_;
    for (unsigned i = 0; i < inputs_; ++i) {
        float* window = window_.data() + i * n;
        float* spectrum = history_[i].data() + newest_ * 2 * bins_;
        std::copy_n(window, n, fft_->time.begin());
        fft_->to_spectrum(fft_->time.data(), spectrum, spectrum + bins_);
        std::copy_n(window + block_, block_, window);  // this block is the next one's first half
    }
    for (unsigned o = 0; o < outputs_; ++o) {
        std::fill(sum_re_.begin(), sum_re_.end(), 0.0f);
        std::fill(sum_im_.begin(), sum_im_.end(), 0.0f);
        float* __restrict const sr = sum_re_.data();
        float* __restrict const si = sum_im_.data();
        for (unsigned i = 0; i < inputs_; ++i) {
            const size_t pair = size_t(i) * outputs_ + o;
            for (size_t p = 0; p < filter_partitions_[pair]; ++p) {
                const float* x = history_[i].data() + ((newest_ + partitions_ - p) % partitions_) * 2 * bins_;
                const float* h = filter_[pair].data() + p * 2 * bins_;
                const float* __restrict xr = x;
                const float* __restrict xi = x + bins_;
                const float* __restrict hr = h;
                const float* __restrict hi = h + bins_;
                for (size_t k = 0; k < bins_; ++k) {
                    sr[k] += xr[k] * hr[k] - xi[k] * hi[k];
                    si[k] += xr[k] * hi[k] + xi[k] * hr[k];
                }
            }
        }
        fft_->to_samples(sr, si, fft_->time.data());
        // Overlap-save: the first half wrapped around; the second is this block's output.
        std::copy_n(fft_->time.begin() + ptrdiff_t(block_), block_, pending_.begin() + ptrdiff_t(o * block_));
    }
}

}  // namespace host
