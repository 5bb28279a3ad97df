// The surround receiver: a matrix decoder that turns a stereo pair (Lt, Rt) into left, centre, right
// and surround feeds, a span of frames at a time, at whatever rate the pair comes in.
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
// so phi is half the angle of that vector, and the length of that vector over the total power says how
// dominant it is (1 for one source, 0 for a diffuse field). Toward a dominant direction the matrix cancels
// the crosstalk: the dominant signal is panned with constant power between the two speakers next to its
// direction and taken out of the others; the rest of the signal keeps the passive matrix. The
// correction is scaled by the dominance, so a diffuse field decodes as the passive matrix does.
//
// The steering's levels are taken a short block at a time (STEERING_BLOCK_S): over each block the
// matrix glides linearly from the steering of the block before last to that of the last block, so
// it follows the levels a block late and without steps (out of a silence the first steering holds at
// once), and the steering's square roots are paid once a block, not once a frame: half a
// millisecond's block keeps the feeds within a tenth of a decibel of steering every frame, even for
// a sound that jumps across the room. The steerings of a span's blocks are worked out before its
// matrix, so that neither waits on the other. The matrix and the levels'
// sums are float, four feeds at once; the levels' one-pole averages and the surround's band filter
// are double (a 100 Hz high-pass at 48 kHz needs that), the band filter in direct form I, whose
// recursion through y[n-1] is only a multiply and a subtract long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/dsp/biquad.h"
#include "host/dsp/float4.h"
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
    // How often the steering is worked out: far shorter than the averaging, so that gliding between
    // two steerings is as good as steering every frame (a block of 1 ms is 0.18 dB off where a
    // sound jumps, 2 ms 0.15 dB off for one going round the room in two seconds).
    static constexpr double STEERING_BLOCK_S = 0.0005;

    explicit SurroundDecoder(DecoderMode mode = DecoderMode::Active, uint32_t rate_hz = 11025);

    DecoderMode mode() const { return mode_; }
    uint32_t rate_hz() const { return rate_hz_; }
    // A new rate redesigns the filters and the delay and starts from silence; the same rate does nothing.
    void set_rate(uint32_t rate_hz);
    void reset();

    // One input frame (full scale 1.0) in, the four feeds out.
    SpeakerFrame process(float lt, float rt);
    // `frames` interleaved 16-bit stereo frames in, their four feeds times `gain` out: the same
    // feeds as frame by frame, and the same whichever way a stream is cut into calls.
    void process(const int16_t* left_right, size_t frames, SpeakerFrame* feeds, float gain = 1.0f);

    // The steering as it stands: the dominant direction in radians (0 left, pi/4 centre, pi/2 right,
    // -pi/4 surround) and its dominance 0..1. Both 0 in passive mode.
    double steering_angle() const;
    double steering_dominance() const { return dominance_; }

    // What each feed gives one sound that is all there is, at angle `phi` on the circle of
    // directions (its Lt = cos phi and Rt = sin phi times the sound), once the steering has found
    // it: for the headroom of what is heard.
    static SpeakerFrame shares_of_one_source(DecoderMode mode, double phi);

  private:
    // A section of the surround's band filter (the high-pass, then the low-pass).
    struct Section {
        Biquad::Coefficients c = Biquad().coefficients();
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    static double filtered(Section& f, double x);
    template <bool ACTIVE, class Input>
    void matrix(Input input, size_t frames, SpeakerFrame* feeds, float gain);
    void band_and_delay(SpeakerFrame* feeds, size_t frames);
    // The matrix's start and step per frame over a block.
    struct Glide {
        Float4 from_lt, from_rt, step_lt, step_rt;
    };
    Glide end_block(Float4 sums);
    template <class Input>
    void steer_ahead(Input input, size_t frames);
    void steer();
    static std::pair<Float4, Float4> steered(float e0, float e1, float dominance);
    void set_passive();

    DecoderMode mode_;
    uint32_t rate_hz_ = 0;
    // The matrix at the current frame and its step per frame: feed k = lt * from_lt_[k] + rt * from_rt_[k].
    Float4 from_lt_{}, from_rt_{}, step_lt_{}, step_rt_{};
    // Where the glide in progress ends: the last block's steering.
    Float4 target_lt_{}, target_rt_{};
    Section high_pass_, low_pass_;
    bool low_pass_on_ = false;
    std::vector<float> delay_line_;
    size_t delay_pos_ = 0;
    // Steering levels: one-pole averages of Lt^2, Rt^2 and Lt Rt, brought up to date at each block's
    // end from the block's frames, each weighted as the one-pole would weigh it there.
    unsigned block_frames_ = 1;
    float per_block_frame_ = 1;
    unsigned block_pos_ = 0;
    std::vector<float> weights_;  // per frame of a block
    double block_decay_ = 0;      // what a block leaves of the levels before it
    Float4 block_sums_{};         // Lt^2, Lt Rt, Rt Lt, Rt^2, weighted, of the block in progress
    std::vector<Glide> glides_;   // for the blocks that end within the frames being decoded
    std::vector<float> in_;       // the frames being decoded, full scale 1.0
    double level_l_ = 0, level_r_ = 0, level_lr_ = 0;
    bool silent_ = true;  // the last steering found nothing to steer by
    double dominance_ = 0;
    double x_ = 0, y_ = 0;  // the direction's vector, for steering_angle()
};

}  // namespace host
