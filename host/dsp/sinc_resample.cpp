#include "host/dsp/sinc_resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {

namespace {

// Zero crossings of the sinc on each side, at the lower of the two rates.
constexpr double ZERO_CROSSINGS = 16;
// The pass band ends a little below the lower Nyquist, to leave the window room for its transition.
constexpr double PASS_FRACTION = 0.94;
// The kernel is tabled at this many points per input sample (at the higher input rate: per output
// sample) and interpolated linearly between them. Going down in rate the kernel widens by the
// ratio, so the points per input sample shrink by it: the table keeps the same number of points
// per zero crossing and its size does not grow with the rate (a 1 MHz file is no bigger a table
// than a 44.1 kHz one).
constexpr double TABLE_STEPS = 512;

}  // namespace

std::vector<float> sinc_resample(const std::vector<float>& in, uint32_t in_hz, uint32_t out_hz,
                                 size_t max_out) {
    if (in_hz == out_hz || in_hz == 0 || out_hz == 0)
        return {in.begin(), in.begin() + long(std::min(in.size(), max_out))};
    const double ratio = double(out_hz) / double(in_hz);
    const double scale = std::min(1.0, ratio);
    const double cutoff = 0.5 * scale * PASS_FRACTION;      // cycles per input sample
    const double half = std::ceil(ZERO_CROSSINGS / scale);  // window half-width, input samples

    const double steps = TABLE_STEPS * scale;  // below 1 past a ratio of 512: still 512 a crossing

    // The windowed sinc (Blackman window) for distances 0..half, one extra point for interpolation.
    std::vector<double> kernel(size_t(half * steps) + 2, 0.0);
    for (size_t i = 0; i + 1 < kernel.size(); ++i) {
        const double x = double(i) / steps;
        const double u = std::numbers::pi * x / half;
        const double window = 0.42 + 0.5 * std::cos(u) + 0.08 * std::cos(2 * u);
        const double arg = 2 * std::numbers::pi * cutoff * x;
        kernel[i] = 2 * cutoff * (arg == 0 ? 1.0 : std::sin(arg) / arg) * window;
    }
    auto h = [&](double x) {
        const double at = std::abs(x) * steps;
        const auto i = size_t(at);
        const double frac = at - double(i);
        return kernel[i] + (kernel[i + 1] - kernel[i]) * frac;
    };

    const auto n_in = long(in.size());
    const double all = std::round(double(in.size()) * ratio);
    std::vector<float> out(all < double(max_out) ? size_t(all) : max_out);
    for (size_t j = 0; j < out.size(); ++j) {
        const double t = double(j) / ratio;
        const long first = std::max(0L, long(std::floor(t - half)) + 1);
        const long last = std::min(n_in - 1, long(std::ceil(t + half)) - 1);
        double sum = 0;
        for (long k = first; k <= last; ++k) sum += double(in[size_t(k)]) * h(t - double(k));
        out[j] = float(sum);
    }
    return out;
}

}  // namespace host
