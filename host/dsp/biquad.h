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

  private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

}  // namespace host
