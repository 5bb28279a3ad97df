#include "host/dsp/direct_convolver.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// Frames convolved at once: the history holds this many after the taps.
constexpr size_t CHUNK = 512;
// Vectors of frames summed at once per output: their sums stay in registers (eight of them for
// the two outputs of a pass).
constexpr size_t VECTORS = 4;
// The most frames a group of sums covers (eight-float vectors): the slack after a chunk.
constexpr size_t LARGEST_GROUP = 8 * VECTORS;

using Vec4 = float __attribute__((vector_size(16)));
using Vec8 = float __attribute__((vector_size(32)));

// Frame n of each output is the sum over the runs r, in order, of taps[r][2k] (and [2k + 1] for
// the second output) * x[r][n + k] over k in order: each vector lane is one frame, so the order is
// the same whatever the vectors' width. A run is one input's share of the pass: its samples from
// `length - 1` before the chunk's first frame on, and the two outputs' taps side by side, the
// oldest sample's first. Whole groups are written; `out0` and `out1` have room for the last one's
// frames past `count`.
template <class V>
[[gnu::always_inline]] inline void convolve_pass(const DirectConvolver::Run* runs, size_t run_count,
                                                 size_t count, float* out0, float* out1) {
    constexpr size_t LANES = sizeof(V) / sizeof(float);
    constexpr size_t GROUP = LANES * VECTORS;
    for (size_t f = 0; f < count; f += GROUP) {
        V sum0[VECTORS] = {}, sum1[VECTORS] = {};
        for (size_t r = 0; r < run_count; ++r) {
            const float* x = runs[r].x + f;
            const float* taps = runs[r].taps;
            for (size_t k = 0; k < runs[r].length; ++k) {
                const float t0 = taps[2 * k], t1 = taps[2 * k + 1];
                for (size_t v = 0; v < VECTORS; ++v) {
                    V s;
                    std::memcpy(&s, x + k + v * LANES, sizeof s);
                    sum0[v] += t0 * s;
                    sum1[v] += t1 * s;
                }
            }
        }
        std::memcpy(out0 + f, sum0, sizeof sum0);
        std::memcpy(out1 + f, sum1, sizeof sum1);
    }
}

void convolve_narrow(const DirectConvolver::Run* runs, size_t run_count, size_t count, float* out0,
                     float* out1) {
    convolve_pass<Vec4>(runs, run_count, count, out0, out1);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void convolve_wide(const DirectConvolver::Run* runs, size_t run_count,
                                                   size_t count, float* out0, float* out1) {
    convolve_pass<Vec8>(runs, run_count, count, out0, out1);
}
bool has_wide_vectors() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
void convolve_wide(const DirectConvolver::Run* runs, size_t run_count, size_t count, float* out0,
                   float* out1) {
    convolve_narrow(runs, run_count, count, out0, out1);
}
bool has_wide_vectors() {
    return false;
}
#endif

}  // namespace

DirectConvolver::DirectConvolver(unsigned inputs, unsigned outputs, Vectors vectors)
    : inputs_(inputs),
      outputs_(outputs),
      pairs_per_input_((outputs + 1) / 2),
      wide_(vectors == Vectors::Best && has_wide_vectors()),
      taps_(size_t(inputs) * outputs),
      pairs_(size_t(inputs) * pairs_per_input_),
      history_(inputs),
      planar_(size_t(pairs_per_input_) * 2 * (CHUNK + LARGEST_GROUP)) {
    runs_.reserve(inputs_);
    reset();
}

void DirectConvolver::set_filter(unsigned input, unsigned output, const float* taps, size_t count) {
    taps_[size_t(input) * outputs_ + output].assign(taps, taps + count);
    const unsigned first = output / 2 * 2;
    Pair& p = pair(input, first);
    const std::vector<float>& a = taps_[size_t(input) * outputs_ + first];
    static const std::vector<float> none;
    const std::vector<float>& b = first + 1 < outputs_ ? taps_[size_t(input) * outputs_ + first + 1] : none;
    p.length = std::max(a.size(), b.size());
    // Reversed, so that the pass runs forward through the samples; the shorter one padded.
    p.taps.assign(2 * p.length, 0.0f);
    for (size_t k = 0; k < a.size(); ++k) p.taps[2 * (p.length - 1 - k)] = a[k];
    for (size_t k = 0; k < b.size(); ++k) p.taps[2 * (p.length - 1 - k) + 1] = b[k];
    longest_ = 0;
    for (const Pair& q : pairs_) longest_ = std::max(longest_, q.length);
    reset();
}

void DirectConvolver::reset() {
    for (auto& h : history_) h.assign(longest_ + CHUNK + LARGEST_GROUP, 0.0f);
}

void DirectConvolver::process(const float* in, size_t count, float* out) {
    while (count > 0) {
        const size_t n = std::min(count, CHUNK);
        process_chunk(in, n, out);
        in += n * inputs_;
        out += n * outputs_;
        count -= n;
    }
}

void DirectConvolver::process_chunk(const float* in, size_t count, float* out) {
    for (unsigned i = 0; i < inputs_; ++i) {
        float* chunk = history_[i].data() + longest_;
        for (size_t f = 0; f < count; ++f) chunk[f] = in[f * inputs_ + i];
    }
    const size_t stride = CHUNK + LARGEST_GROUP;
    std::vector<Run>& runs = runs_;
    for (unsigned p = 0; p < pairs_per_input_; ++p) {
        runs.clear();
        for (unsigned i = 0; i < inputs_; ++i) {
            const Pair& pr = pairs_[i * pairs_per_input_ + p];
            if (pr.length > 0)
                runs.push_back({history_[i].data() + longest_ + 1 - pr.length, pr.taps.data(), pr.length});
        }
        float* out0 = planar_.data() + (2 * p) * stride;
        float* out1 = out0 + stride;
        if (runs.empty()) {
            std::fill_n(out0, 2 * stride, 0.0f);
        } else if (wide_) {
            convolve_wide(runs.data(), runs.size(), count, out0, out1);
        } else {
            convolve_narrow(runs.data(), runs.size(), count, out0, out1);
        }
    }
    for (unsigned o = 0; o < outputs_; ++o) {
        const float* from = planar_.data() + o * stride;
        for (size_t f = 0; f < count; ++f) out[f * outputs_ + o] = from[f];
    }
    // The newest longest_ samples are the next chunk's past.
    for (auto& h : history_) std::copy_n(h.begin() + ptrdiff_t(count), longest_, h.begin());
}

}  // namespace host
