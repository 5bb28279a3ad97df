#include "host/dsp/inverse_filter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

#include "lazy/fftw_library.h"

namespace host {

namespace {

// A plain complex FFT of `data` in place (n a power of two is not needed: FFTW plans any size).
void transform(std::vector<std::complex<double>>& data, int sign) {
    std::string why;
    const FftwLibrary* fftw = load_fftw(why);
    if (!fftw) throw std::runtime_error(why);
    auto* d = reinterpret_cast<fftw_complex*>(data.data());
    fftw_plan p = fftw->d.plan_dft_1d(int(data.size()), d, d, sign, FFTW_ESTIMATE);
    fftw->d.execute(p);
    fftw->d.destroy_plan(p);
}

}  // namespace

std::vector<float> minimum_phase_inverse(const std::vector<const std::vector<float>*>& responses, size_t taps,
                                         double max_boost_db) {
    // Fine enough a grid that the cepstrum does not wrap around noticeably.
    size_t n = 1024;
    for (const auto* r : responses) n = std::max(n, 8 * r->size());
    n = std::max(n, 8 * taps);
    std::vector<double> power(n, 0.0);
    for (const auto* r : responses) {
        std::vector<std::complex<double>> spectrum(n);
        for (size_t k = 0; k < r->size(); ++k) spectrum[k] = (*r)[k];
        transform(spectrum, FFTW_FORWARD);
        for (size_t k = 0; k < n; ++k) power[k] += std::norm(spectrum[k]) / double(responses.size());
    }
    // The wanted log magnitude: minus the responses', the boost capped.
    const double floor_power = std::pow(10.0, -max_boost_db / 10);
    std::vector<std::complex<double>> c(n);
    for (size_t k = 0; k < n; ++k) c[k] = -0.5 * std::log(std::max(power[k], floor_power));
    transform(c, FFTW_BACKWARD);  // the real cepstrum, times n
    // Folded: causal quefrencies doubled, the rest dropped.
    for (size_t q = 1; q < n / 2; ++q) c[q] *= 2.0;
    for (size_t q = n / 2 + 1; q < n; ++q) c[q] = 0;
    for (auto& x : c) x /= double(n);
    transform(c, FFTW_FORWARD);
    for (auto& x : c) x = std::exp(x);
    transform(c, FFTW_BACKWARD);
    std::vector<float> out(taps);
    const size_t fade = taps / 4;
    for (size_t k = 0; k < taps; ++k) {
        double w = 1;
        if (k + fade >= taps) w = 0.5 * (1 + std::cos(M_PI * double(k + fade + 1 - taps) / double(fade + 1)));
        out[k] = float(c[k].real() / double(n) * w);
    }
    return out;
}

}  // namespace host
