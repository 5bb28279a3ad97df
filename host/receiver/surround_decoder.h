// The surround receiver: a matrix decoder that turns a stereo pair (Lt, Rt) into left, centre, right
// and surround feeds, one frame at a time, at whatever rate the pair comes in.
//
// Passive: left = Lt, right = Rt, centre = (Lt + Rt) / sqrt2, surround = (Lt - Rt) / sqrt2, band-
// limited to 100 Hz - 7 kHz and delayed 20 ms (the delay lets the front speakers win the precedence
// effect for whatever leaks into the rear). Each feed hears a direction at cos(angle between them):
// the opposite speaker not at all, the two adjacent ones only 3 dB down.
//
// Active (the kind of steering Pro Logic does): the dominant direction is taken from the smoothed
// levels (mean squares) of Lt, Rt, Lt + Rt and Lt - Rt. On the circle of directions, where left, centre,
// right and surround lie a quarter of a half-turn apart, a single source at angle phi has
//   level(L) - level(R) = cos(2 phi),   level(L+R) - level(L-R) = sin(2 phi)   (relative to its power),
// so phi comes from atan2, and the length of that vector over the total power says how dominant it
// is (1 for one source, 0 for a diffuse field). Toward a dominant direction the matrix cancels the
// crosstalk: the dominant signal is panned with constant power between the two speakers next to its
// direction and taken out of the others; the rest of the signal keeps the passive matrix. The
// correction is scaled by the dominance, so a diffuse field decodes as the passive matrix does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/dsp/biquad.h"
#include "host/receiver/speakers.h"

namespace host {

enum class DecoderMode { Passive, Active };

class SurroundDecoder {
  public:
    static constexpr double SURROUND_LOW_HZ = 100;
    static constexpr double SURROUND_HIGH_HZ = 7000;
    static constexpr double SURROUND_DELAY_S = 0.020;
    // How long the steering's levels are averaged: short enough to follow a joystick, long enough
    // not to pump on every syllable.
    static constexpr double STEERING_TIME_S = 0.030;

    explicit SurroundDecoder(DecoderMode mode = DecoderMode::Active, uint32_t rate_hz = 11025);

    DecoderMode mode() const { return mode_; }
    uint32_t rate_hz() const { return rate_hz_; }
    // A new rate redesigns the filters and the delay and starts from silence; the same rate does nothing.
    void set_rate(uint32_t rate_hz);
    void reset();

    // One input frame (full scale 1.0) in, the four feeds out.
    SpeakerFrame process(float lt, float rt);

    // The steering as it stands: the dominant direction in radians (0 left, pi/4 centre, pi/2 right,
    // -pi/4 surround) and its dominance 0..1. Both 0 in passive mode.
    double steering_angle() const { return angle_; }
    double steering_dominance() const { return dominance_; }

  private:
    void steer();

    DecoderMode mode_;
    uint32_t rate_hz_ = 0;
    // feed = matrix_[feed][0] * Lt + matrix_[feed][1] * Rt
    float matrix_[SPEAKER_COUNT][2] = {};
    Biquad surround_high_pass_, surround_low_pass_;
    std::vector<float> delay_line_;
    size_t delay_pos_ = 0;
    // Steering levels, one-pole smoothed mean squares of Lt, Rt, (Lt+Rt)/sqrt2, (Lt-Rt)/sqrt2.
    double smoothing_ = 0;
    double level_l_ = 0, level_r_ = 0, level_sum_ = 0, level_diff_ = 0;
    unsigned until_steer_ = 0;
    double angle_ = 0, dominance_ = 0;
};

}  // namespace host
