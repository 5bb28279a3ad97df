// A second-order IIR section (transposed direct form II, double state so that a 100 Hz high-pass
// stays clean at 48 kHz), with the Butterworth low- and high-pass designs of the audio cookbook.
#pragma once

namespace host {

class Biquad {
  public:
    // Passes the signal through unchanged until designed.
    Biquad() = default;
    static Biquad low_pass(double cutoff_hz, double rate_hz);
    static Biquad high_pass(double cutoff_hz, double rate_hz);

    float process(float x) {
        const double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return float(y);
    }
    void reset() { z1_ = z2_ = 0; }

    // The design, for a caller that runs the same section in another form:
    // y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
    struct Coefficients {
        double b0, b1, b2, a1, a2;
    };
    Coefficients coefficients() const { return {b0_, b1_, b2_, a1_, a2_}; }

  private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

}  // namespace host
