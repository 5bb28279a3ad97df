#include "host/receiver/surround_decoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {

namespace {

constexpr float INV_SQRT2 = float(std::numbers::sqrt2 / 2);
constexpr float PASSIVE[SPEAKER_COUNT][2] = {{1, 0}, {INV_SQRT2, INV_SQRT2}, {0, 1}, {INV_SQRT2, -INV_SQRT2}};
// Where each feed sits on the circle of directions (a direction and its opposite sign are the
// same): 0 left, pi/4 centre, pi/2 right, -pi/4 surround, as (cos, sin).
constexpr double HALF_SQRT2 = std::numbers::sqrt2 / 2;
constexpr double FEED_DIRECTION[SPEAKER_COUNT][2] = {{1, 0}, {HALF_SQRT2, HALF_SQRT2}, {0, 1}, {HALF_SQRT2, -HALF_SQRT2}};
// Below this total level (-100 dB) there is nothing to steer by.
constexpr double SILENCE_LEVEL = 1e-10;
// The steering matrix is worked out about once a millisecond; its levels move far slower than that.
constexpr uint32_t STEERINGS_PER_SECOND = 1000;

}  // namespace

SurroundDecoder::SurroundDecoder(DecoderMode mode, uint32_t rate_hz) : mode_(mode) {
    set_rate(rate_hz);
}

void SurroundDecoder::set_rate(uint32_t rate_hz) {
    if (rate_hz == rate_hz_ || rate_hz == 0) return;
    rate_hz_ = rate_hz;
    const double rate = rate_hz;
    surround_high_pass_ = Biquad::high_pass(SURROUND_LOW_HZ, rate);
    // At the card's usual rates the signal ends below 7 kHz anyway; a low-pass near or above
    // Nyquist would be meaningless, so it is only put in where the band reaches that far.
    surround_low_pass_ = SURROUND_HIGH_HZ < 0.45 * rate ? Biquad::low_pass(SURROUND_HIGH_HZ, rate) : Biquad();
    delay_line_.assign(size_t(std::lround(SURROUND_DELAY_S * rate)), 0.0f);
    smoothing_ = 1 - std::exp(-1 / (STEERING_TIME_S * rate));
    reset();
}

void SurroundDecoder::reset() {
    surround_high_pass_.reset();
    surround_low_pass_.reset();
    std::fill(delay_line_.begin(), delay_line_.end(), 0.0f);
    delay_pos_ = 0;
    level_l_ = level_r_ = level_sum_ = level_diff_ = 0;
    until_steer_ = 0;
    angle_ = dominance_ = 0;
    for (int k = 0; k < SPEAKER_COUNT; ++k) {
        matrix_[k][0] = PASSIVE[k][0];
        matrix_[k][1] = PASSIVE[k][1];
    }
}

void SurroundDecoder::steer() {
    const double total = level_l_ + level_r_;
    if (total < SILENCE_LEVEL) {
        level_l_ = level_r_ = level_sum_ = level_diff_ = 0;  // no denormals creeping in after a long silence
        angle_ = dominance_ = 0;
        for (int k = 0; k < SPEAKER_COUNT; ++k) {
            matrix_[k][0] = PASSIVE[k][0];
            matrix_[k][1] = PASSIVE[k][1];
        }
        return;
    }
    const double x = level_l_ - level_r_;       // cos(2 phi) times the power
    const double y = level_sum_ - level_diff_;  // sin(2 phi) times the power (= 2 <Lt Rt>)
    const double r = std::sqrt(x * x + y * y);
    dominance_ = std::min(1.0, r / total);
    angle_ = 0.5 * std::atan2(y, x);
    // The direction vector (cos phi, sin phi) from the half angle of (x, y) / r; phi lies in
    // (-pi/2, pi/2], so cos phi >= 0.
    double e0 = 1, e1 = 0;
    if (r > 0) {
        e0 = std::sqrt(std::max(0.0, 0.5 * (1 + x / r)));
        e1 = e0 > 1e-9 ? y / (2 * r * e0) : 1.0;
    }
    for (int k = 0; k < SPEAKER_COUNT; ++k) {
        // c = cos(phi - feed angle). Folded into (-pi/2, pi/2] the distance to the feed has
        // cos |c| and the direction's sign flips with c; the pan is cos 2(distance) = 2c^2 - 1
        // within a quarter of a half-turn (c^2 > 1/2), else 0.
        const double c = e0 * FEED_DIRECTION[k][0] + e1 * FEED_DIRECTION[k][1];
        // What the feed should give the dominant signal (constant-power pan between the two nearest
        // feeds) minus what the passive matrix gives it.
        const double wanted = c * c > 0.5 ? std::copysign(2 * c * c - 1, c) : 0.0;
        const double correction = dominance_ * (wanted - c);
        matrix_[k][0] = float(PASSIVE[k][0] + correction * e0);
        matrix_[k][1] = float(PASSIVE[k][1] + correction * e1);
    }
}

SpeakerFrame SurroundDecoder::process(float lt, float rt) {
    if (mode_ == DecoderMode::Active) {
        const double sum = (double(lt) + rt) * INV_SQRT2, diff = (double(lt) - rt) * INV_SQRT2;
        level_l_ += smoothing_ * (double(lt) * lt - level_l_);
        level_r_ += smoothing_ * (double(rt) * rt - level_r_);
        level_sum_ += smoothing_ * (sum * sum - level_sum_);
        level_diff_ += smoothing_ * (diff * diff - level_diff_);
        if (until_steer_ == 0) {
            steer();
            until_steer_ = std::max<uint32_t>(1, rate_hz_ / STEERINGS_PER_SECOND);
        }
        --until_steer_;
    }
    SpeakerFrame out;
    for (int k = 0; k < SPEAKER_COUNT; ++k) out[k] = matrix_[k][0] * lt + matrix_[k][1] * rt;
    float s = surround_low_pass_.process(surround_high_pass_.process(out[SPEAKER_SURROUND]));
    if (!delay_line_.empty()) {
        std::swap(s, delay_line_[delay_pos_]);
        if (++delay_pos_ == delay_line_.size()) delay_pos_ = 0;
    }
    out[SPEAKER_SURROUND] = s;
    return out;
}

}  // namespace host
