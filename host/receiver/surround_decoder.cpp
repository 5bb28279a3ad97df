#include "host/receiver/surround_decoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace host {

namespace {

constexpr int SURROUND = SPEAKER_SURROUND;  // a lane of a frame's vector
constexpr float INV_SQRT2 = float(std::numbers::sqrt2 / 2);
// The passive matrix's columns: what each feed takes of Lt, and of Rt.
constexpr Float4 PASSIVE_LT = {1, INV_SQRT2, 0, INV_SQRT2};
constexpr Float4 PASSIVE_RT = {0, INV_SQRT2, 1, -INV_SQRT2};
// Where each feed sits on the circle of directions (a direction and its opposite sign are the
// same): 0 left, pi/4 centre, pi/2 right, -pi/4 surround, as (cos, sin).
constexpr Float4 FEED_COS = {1, INV_SQRT2, 0, INV_SQRT2};
constexpr Float4 FEED_SIN = {0, INV_SQRT2, 1, -INV_SQRT2};
// Below this total level (-100 dB) there is nothing to steer by.
constexpr double SILENCE_LEVEL = 1e-10;
// A filter state this small after a silence is set to zero rather than left to decay through the
// denormals, which cost a hundred times a normal multiply.
constexpr double FILTER_FLOOR = 1e-30;

double filtered(double& x1, double& x2, double& y1, double& y2, const Biquad::Coefficients& c, double x) {
    const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a2 * y2 - c.a1 * y1;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
}

}  // namespace

SurroundDecoder::SurroundDecoder(DecoderMode mode, uint32_t rate_hz) : mode_(mode) {
    set_rate(rate_hz);
}

void SurroundDecoder::set_rate(uint32_t rate_hz) {
    if (rate_hz == rate_hz_ || rate_hz == 0) return;
    rate_hz_ = rate_hz;
    const double rate = rate_hz;
    high_pass_ = {Biquad::high_pass(SURROUND_LOW_HZ, rate).coefficients()};
    // At the card's usual rates the signal ends below 7 kHz anyway; a low-pass near or above
    // Nyquist would be meaningless, so it is only put in where the band reaches that far.
    low_pass_on_ = SURROUND_HIGH_HZ < 0.45 * rate;
    low_pass_ = {(low_pass_on_ ? Biquad::low_pass(SURROUND_HIGH_HZ, rate) : Biquad()).coefficients()};
    delay_line_.assign(size_t(std::lround(SURROUND_DELAY_S * rate)), 0.0f);
    // A frame j of a block of K adds (1 - a) a^(K-1-j) of its square to the level at the block's
    // end, which keeps a^K of the level before: the one-pole's average, block by block.
    block_frames_ = unsigned(std::max(1L, std::lround(STEERING_BLOCK_S * rate)));
    per_block_frame_ = 1.0f / float(block_frames_);
    const double keep = std::exp(-1 / (STEERING_TIME_S * rate));
    weights_.resize(block_frames_);
    for (unsigned j = 0; j < block_frames_; ++j)
        weights_[j] = float((1 - keep) * std::pow(keep, double(block_frames_ - 1 - j)));
    block_decay_ = std::pow(keep, double(block_frames_));
    reset();
}

void SurroundDecoder::set_passive() {
    from_lt_ = target_lt_ = PASSIVE_LT;
    from_rt_ = target_rt_ = PASSIVE_RT;
    step_lt_ = step_rt_ = Float4{};
}

void SurroundDecoder::reset() {
    high_pass_.x1 = high_pass_.x2 = high_pass_.y1 = high_pass_.y2 = 0;
    low_pass_.x1 = low_pass_.x2 = low_pass_.y1 = low_pass_.y2 = 0;
    std::fill(delay_line_.begin(), delay_line_.end(), 0.0f);
    delay_pos_ = 0;
    block_pos_ = 0;
    block_sums_ = Float4{};
    level_l_ = level_r_ = level_lr_ = 0;
    dominance_ = x_ = y_ = 0;
    set_passive();
}

double SurroundDecoder::steering_angle() const {
    return 0.5 * std::atan2(y_, x_);
}

// The matrix for the levels as they stand, as the glide's new target (in float, the four feeds at
// once: what it steers is float anyway).
void SurroundDecoder::steer() {
    const double total = level_l_ + level_r_;
    if (total < SILENCE_LEVEL) {
        level_l_ = level_r_ = level_lr_ = 0;  // no denormals creeping in after a long silence
        dominance_ = x_ = y_ = 0;
        target_lt_ = PASSIVE_LT;
        target_rt_ = PASSIVE_RT;
        return;
    }
    x_ = level_l_ - level_r_;  // cos(2 phi) times the power
    y_ = 2 * level_lr_;        // sin(2 phi) times the power
    const auto x = float(x_), y = float(y_);
    const float r = std::sqrt(x * x + y * y);
    const float dominance = std::min(1.0f, r / float(total));
    dominance_ = dominance;
    // The direction vector (cos phi, sin phi) from the half angle of (x, y) / r; phi lies in
    // (-pi/2, pi/2], so cos phi >= 0: with q = r + x, cos phi = q / s and sin phi = y / s where
    // s = sqrt(2 r q). Where x is negative q is worked out as y^2 / (r - x), which it equals, so as
    // not to lose it to cancellation; q = 0 is a direction straight at the right.
    const float q = x >= 0 ? r + x : y * y / (r - x);
    float e0 = 0, e1 = 1;
    if (q > 0) {
        const float per_s = 1 / std::sqrt(2 * r * q);
        e0 = q * per_s;
        e1 = y * per_s;
    }
    // c = cos(phi - feed angle), a feed a lane. Folded into (-pi/2, pi/2] the distance to the feed
    // has cos |c| and the direction's sign flips with c; the pan is cos 2(distance) = 2c^2 - 1
    // within a quarter of a half-turn (c^2 > 1/2), else 0.
    const Float4 c = e0 * FEED_COS + e1 * FEED_SIN;
    const Float4 pan = 2 * c * c - 1;
    const Float4 zero{};
    // What each feed should give the dominant signal (constant-power pan between the two nearest
    // feeds) minus what the passive matrix gives it.
    const Float4 wanted = c * c > 0.5f ? (c < zero ? -pan : pan) : zero;
    const Float4 correction = dominance * (wanted - c);
    target_lt_ = PASSIVE_LT + correction * e0;
    target_rt_ = PASSIVE_RT + correction * e1;
}

// A block's frames are in: the levels brought up to date, and the glide from the last target to
// the new one.
void SurroundDecoder::end_block() {
    block_pos_ = 0;
    for (double* z : {&high_pass_.x1, &high_pass_.x2, &high_pass_.y1, &high_pass_.y2, &low_pass_.x1, &low_pass_.x2,
                      &low_pass_.y1, &low_pass_.y2})
        if (std::abs(*z) < FILTER_FLOOR) *z = 0;
    if (mode_ != DecoderMode::Active) return;
    level_l_ = block_decay_ * level_l_ + double(block_sums_[0]);
    level_r_ = block_decay_ * level_r_ + double(block_sums_[1]);
    level_lr_ = block_decay_ * level_lr_ + double(block_sums_[2]);
    block_sums_ = Float4{};
    from_lt_ = target_lt_;
    from_rt_ = target_rt_;
    steer();
    step_lt_ = (target_lt_ - from_lt_) * per_block_frame_;
    step_rt_ = (target_rt_ - from_rt_) * per_block_frame_;
}

// Frames up to the end of the block in progress at most; `input(i)` is frame i as (Lt, Rt).
template <bool ACTIVE, class Input>
void SurroundDecoder::run(Input input, size_t frames, SpeakerFrame* feeds, float gain) {
    // The state in locals for the loop: the stores of the feeds could alias the members.
    Float4 from_lt = from_lt_, from_rt = from_rt_, sums = block_sums_;
    const Float4 step_lt = step_lt_, step_rt = step_rt_;
    const float* weight = weights_.data() + block_pos_;
    const Biquad::Coefficients hp = high_pass_.c, lp = low_pass_.c;
    double hx1 = high_pass_.x1, hx2 = high_pass_.x2, hy1 = high_pass_.y1, hy2 = high_pass_.y2;
    double lx1 = low_pass_.x1, lx2 = low_pass_.x2, ly1 = low_pass_.y1, ly2 = low_pass_.y2;
    const bool low_pass_on = low_pass_on_;
    float* const line = delay_line_.data();
    const size_t line_size = delay_line_.size();
    size_t pos = delay_pos_;
    for (size_t i = 0; i < frames; ++i) {
        const auto [lt, rt] = input(i);
        Float4 out = (from_lt * lt + from_rt * rt) * gain;
        if constexpr (ACTIVE) {
            from_lt += step_lt;
            from_rt += step_rt;
            sums += weight[i] * (Float4{lt, rt, lt, 0} * Float4{lt, rt, rt, 0});
        }
        double s = filtered(hx1, hx2, hy1, hy2, hp, double(out[SURROUND]));
        if (low_pass_on) s = filtered(lx1, lx2, ly1, ly2, lp, s);
        float delayed = float(s);
        if (line_size) {
            std::swap(delayed, line[pos]);
            if (++pos == line_size) pos = 0;
        }
        out[SURROUND] = delayed;
        store_float4(feeds[i].data(), out);
    }
    from_lt_ = from_lt, from_rt_ = from_rt, block_sums_ = sums;
    high_pass_.x1 = hx1, high_pass_.x2 = hx2, high_pass_.y1 = hy1, high_pass_.y2 = hy2;
    low_pass_.x1 = lx1, low_pass_.x2 = lx2, low_pass_.y1 = ly1, low_pass_.y2 = ly2;
    delay_pos_ = pos;
    block_pos_ += unsigned(frames);
    if (block_pos_ == block_frames_) end_block();
}

SpeakerFrame SurroundDecoder::process(float lt, float rt) {
    SpeakerFrame out;
    auto input = [lt, rt](size_t) { return std::pair{lt, rt}; };
    if (mode_ == DecoderMode::Active) run<true>(input, 1, &out, 1.0f);
    else run<false>(input, 1, &out, 1.0f);
    return out;
}

void SurroundDecoder::process(const int16_t* left_right, size_t frames, SpeakerFrame* feeds, float gain) {
    constexpr float FULL_SCALE = 1.0f / 32768;
    while (frames > 0) {
        const size_t n = std::min<size_t>(frames, block_frames_ - block_pos_);
        auto input = [left_right](size_t i) {
            return std::pair{float(left_right[2 * i]) * FULL_SCALE, float(left_right[2 * i + 1]) * FULL_SCALE};
        };
        if (mode_ == DecoderMode::Active) run<true>(input, n, feeds, gain);
        else run<false>(input, n, feeds, gain);
        left_right += 2 * n, feeds += n, frames -= n;
    }
}

}  // namespace host
