#include "host/dsp/partitioned_convolver.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "lazy/fftw_library.h"

namespace host {

// The two transforms of 2 * block points, real to split complex and back. FFTW's planner is not
// thread-safe; the convolver is planned and used on one thread.
struct PartitionedConvolver::Fft {
    explicit Fft(size_t n) : fftw(loaded_fftw()), size(n), time(n), re(n / 2 + 1), im(n / 2 + 1) {
        fftwf_iodim dim{int(n), 1, 1};
        // Every array the plans are executed on starts on a 64-byte boundary (AlignedFloats, and
        // spectra a multiple of 64 bytes apart), so FFTW may take its vector code.
        const unsigned flags = FFTW_ESTIMATE;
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
    AlignedFloats time, re, im;  // scratch, and the arrays the plans were made for
    fftwf_plan forward = nullptr, inverse = nullptr;
};

namespace {

// Four floats: SSE on any x86-64 (the compiler does not find the vectors in these loops itself).
using Vec = float __attribute__((vector_size(16)));
constexpr size_t VEC = 4;
Vec load(const float* p) {
    Vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void store(float* p, Vec v) {
    std::memcpy(p, &v, sizeof v);
}

// Bins taken at once in the inner loop: their sums stay in registers, two vectors each.
constexpr size_t LANES = 2 * VEC;

// One product of an output's sum: an input's spectrum and a filter partition's, each `stride`
// reals, then `stride` imaginaries.
struct SpectrumProduct {
    const float* x;
    const float* h;
};

// The products' sum added to (sr, si) up to `bins` (a multiple of LANES), LANES bins at a time over
// all the products, the sums in registers.
void add_products(const SpectrumProduct* terms, size_t count, size_t bins, size_t stride,
                  float* __restrict sr, float* __restrict si) {
    for (size_t k0 = 0; k0 < bins; k0 += LANES) {
        Vec ar0{}, ar1{}, ai0{}, ai1{};
        for (size_t t = 0; t < count; ++t) {
            const float* xr = terms[t].x + k0;
            const float* xi = terms[t].x + stride + k0;
            const float* hr = terms[t].h + k0;
            const float* hi = terms[t].h + stride + k0;
            const Vec xr0 = load(xr), xr1 = load(xr + VEC), xi0 = load(xi), xi1 = load(xi + VEC);
            const Vec hr0 = load(hr), hr1 = load(hr + VEC), hi0 = load(hi), hi1 = load(hi + VEC);
            ar0 += xr0 * hr0 - xi0 * hi0;
            ar1 += xr1 * hr1 - xi1 * hi1;
            ai0 += xr0 * hi0 + xi0 * hr0;
            ai1 += xr1 * hi1 + xi1 * hr1;
        }
        store(sr + k0, load(sr + k0) + ar0);
        store(sr + k0 + VEC, load(sr + k0 + VEC) + ar1);
        store(si + k0, load(si + k0) + ai0);
        store(si + k0 + VEC, load(si + k0 + VEC) + ai1);
    }
}

}  // namespace

PartitionedConvolver::PartitionedConvolver(unsigned inputs, unsigned outputs, size_t block,
                                           size_t direct_taps)
    : inputs_(inputs),
      outputs_(outputs),
      block_(block),
      bins_(block + 1),
      stride_((block + 16) / 16 * 16),
      direct_taps_(block ? (direct_taps + block - 1) / block * block : 0),
      filter_(size_t(inputs) * outputs),
      filter_partitions_(size_t(inputs) * outputs, 0),
      history_(inputs),
      window_(size_t(inputs) * 2 * block),
      pending_(size_t(outputs) * block),
      sum_re_(stride_),
      sum_im_(stride_) {
    if (block < LANES || !std::has_single_bit(block))
        throw std::invalid_argument("block must be a power of two, at least 8");
    if (direct_taps_ > 0) direct_ = std::make_unique<DirectConvolver>(inputs, outputs);
    reset();
}

PartitionedConvolver::~PartitionedConvolver() = default;

void PartitionedConvolver::set_filter(unsigned input, unsigned output, const float* taps, size_t count) {
    const size_t pair = size_t(input) * outputs_ + output;
    const size_t n = 2 * block_;
    const size_t parts = (count + block_ - 1) / block_;
    const size_t first = direct_taps_ / block_;  // partitions taken by the direct part
    if (direct_) direct_->set_filter(input, output, taps, std::min(count, direct_taps_));
    AlignedFloats& spectra = filter_[pair];
    spectra.clear();
    filter_partitions_[pair] = parts > first ? parts : 0;
    if (parts > first) {
        if (!fft_) fft_ = std::make_unique<Fft>(n);
        spectra.assign(parts * 2 * stride_, 0.0f);
        // FFTW's transforms are unnormalised: the round trip's 1/n is folded into the filter.
        const float scale = 1.0f / float(n);
        AlignedFloats padded(n);
        for (size_t p = first; p < parts; ++p) {
            std::fill(padded.begin(), padded.end(), 0.0f);
            const size_t from = p * block_, last = std::min(count, from + block_);
            for (size_t k = from; k < last; ++k) padded[k - from] = taps[k] * scale;
            fft_->to_spectrum(padded.data(), spectra.data() + p * 2 * stride_,
                              spectra.data() + p * 2 * stride_ + stride_);
        }
    }
    const size_t longest = *std::max_element(filter_partitions_.begin(), filter_partitions_.end());
    transformed_ = longest > 0;
    partitions_ = std::max<size_t>(1, longest);
    reset();
}

void PartitionedConvolver::reset() {
    for (auto& h : history_) h.assign(partitions_ * 2 * stride_, 0.0f);
    std::fill(window_.begin(), window_.end(), 0.0f);
    std::fill(pending_.begin(), pending_.end(), 0.0f);
    if (direct_) direct_->reset();
    newest_ = 0;
    filled_ = 0;
}

void PartitionedConvolver::process(const float* in, size_t count, float* out) {
    if (direct_)
        direct_->process(in, count, out);
    else
        std::fill_n(out, count * outputs_, 0.0f);
    if (!transformed_) return;
    const size_t n = 2 * block_;
    while (count > 0) {
        // A run of frames up to the end of the current block.
        const size_t run = std::min(count, block_ - filled_);
        for (unsigned i = 0; i < inputs_; ++i) {
            float* window = window_.data() + i * n + block_ + filled_;
            for (size_t f = 0; f < run; ++f) window[f] = in[f * inputs_ + i];
        }
        for (unsigned o = 0; o < outputs_; ++o) {
            const float* p = pending_.data() + o * block_ + filled_;
            for (size_t f = 0; f < run; ++f) out[f * outputs_ + o] += p[f];
        }
        in += run * inputs_;
        out += run * outputs_;
        count -= run;
        filled_ += run;
        if (filled_ == block_) {
            convolve_block();
            filled_ = 0;
        }
    }
}

void PartitionedConvolver::convolve_block() {
    transform_inputs();
    // Without a direct part, this block's output: partition p of each filter times the spectrum p
    // blocks back. With one, the next block's, but for the direct part's share: partition p (past
    // the direct part) times the spectrum p - 1 blocks back.
    const size_t first = direct_taps_ / block_;
    const size_t ahead = direct_ ? 1 : 0;
    // Up to the bins rounded up to the vectors: the spectra's padding is zeros and adds nothing.
    const size_t bins = (bins_ + LANES - 1) / LANES * LANES;
    SpectrumProduct terms[64];
    for (unsigned o = 0; o < outputs_; ++o) {
        float* const sr = sum_re_.data();
        float* const si = sum_im_.data();
        std::fill_n(sr, stride_, 0.0f);
        std::fill_n(si, stride_, 0.0f);
        size_t count = 0;
        for (unsigned i = 0; i < inputs_; ++i) {
            const size_t pair = size_t(i) * outputs_ + o;
            for (size_t p = first; p < filter_partitions_[pair]; ++p) {
                if (count == std::size(terms)) {
                    add_products(terms, count, bins, stride_, sr, si);
                    count = 0;
                }
                const size_t back = p - ahead;
                terms[count++] = {
                    history_[i].data() + ((newest_ + partitions_ - back) % partitions_) * 2 * stride_,
                    filter_[pair].data() + p * 2 * stride_};
            }
        }
        add_products(terms, count, bins, stride_, sr, si);
        fft_->to_samples(sr, si, fft_->time.data());
        // Overlap-save: the first half wrapped around; the second is this block's output.
        std::copy_n(fft_->time.begin() + ptrdiff_t(block_), block_, pending_.begin() + ptrdiff_t(o * block_));
    }
}

void PartitionedConvolver::transform_inputs() {
    const size_t n = 2 * block_;
    newest_ = (newest_ + 1) % partitions_;
    for (unsigned i = 0; i < inputs_; ++i) {
        float* window = window_.data() + i * n;
        float* spectrum = history_[i].data() + newest_ * 2 * stride_;
        std::copy_n(window, n, fft_->time.begin());
        fft_->to_spectrum(fft_->time.data(), spectrum, spectrum + stride_);
        std::copy_n(window + block_, block_, window);  // this block is the next one's first half
    }
}

}  // namespace host
