/*
 * Computes second-order Butterworth coefficients from cutoff and sample rate; both designs share
 * the same poles and differ only in their zeros.
 */
#include "host/dsp/biquad.h"

#include <cmath>
#include <numbers>

namespace host {

namespace {
constexpr double BUTTERWORTH_Q = std::numbers::sqrt2 / 2;
}

Biquad Biquad::low_pass(double cutoff_hz, double rate_hz) {
    const double w0 = 2 * std::numbers::pi * cutoff_hz / rate_hz;
    // The cutoff must lie strictly between 0 and rate_hz / 2: at either end alpha is 0 and the
    // poles reach the unit circle.
    const double alpha = std::sin(w0) / (2 * BUTTERWORTH_Q);
    const double cosw = std::cos(w0);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0_ = (1 - cosw) / 2 / a0;
    f.b1_ = (1 - cosw) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * cosw / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::high_pass(double cutoff_hz, double rate_hz) {
    const double w0 = 2 * std::numbers::pi * cutoff_hz / rate_hz;
    const double alpha = std::sin(w0) / (2 * BUTTERWORTH_Q);
    const double cosw = std::cos(w0);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0_ = (1 + cosw) / 2 / a0;
    // The negative sign makes the three b terms sum to zero, which blocks DC.
    f.b1_ = -(1 + cosw) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * cosw / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

}  // namespace host
