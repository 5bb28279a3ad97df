#include "host/receiver/surround_decoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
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
// A dominant sound between the right and the surround takes the surround's polarity on the right
// feed from 15 degrees off the right's direction on (its pan there, cos 30 degrees).
constexpr float REAR_RIGHT_TURNED = 0.8660254f;
// Below this total level (-100 dB) there is nothing to steer by.
constexpr double SILENCE_LEVEL = 1e-10;
// A filter state this small after a silence is set to zero rather than left to decay through the
// denormals, which cost a hundred times a normal multiply.
constexpr double FILTER_FLOOR = 1e-30;

}  // namespace

// The section's next output; the term through y[n-1] last, so that only it waits on the recursion.
double SurroundDecoder::filtered(Section& f, double x) {
    const Biquad::Coefficients& c = f.c;
    const double y = c.b0 * x + c.b1 * f.x1 + c.b2 * f.x2 - c.a2 * f.y2 - c.a1 * f.y1;
    f.x2 = f.x1, f.x1 = x, f.y2 = f.y1, f.y1 = y;
    return y;
}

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
    silent_ = true;
    set_passive();
}

double SurroundDecoder::steering_angle() const {
    return 0.5 * std::atan2(y_, x_);
}

// The matrix toward a dominant direction (e0, e1) = (cos phi, sin phi) of the given dominance: what
// each feed takes of Lt and of Rt.
std::pair<Float4, Float4> SurroundDecoder::steered(float e0, float e1, float dominance) {
    // c = cos(phi - feed angle), a feed a lane. Folded into (-pi/2, pi/2] the distance to the feed
    // has cos |c| and the direction's sign flips with c; the pan is cos 2(distance) = 2c^2 - 1
    // within a quarter of a half-turn (c^2 > 1/2), else 0.
    const Float4 c = e0 * FEED_COS + e1 * FEED_SIN;
    const Float4 pan = 2 * c * c - 1;
    const Float4 zero{};
    // What each feed should give the dominant signal (constant-power pan between the two nearest
    // feeds) minus what the passive matrix gives it.
    Float4 wanted = c * c > 0.5f ? (c < zero ? -pan : pan) : zero;
    // Between the right and the surround the two feeds would take it with opposite polarities (the
    // surround is Lt - Rt, and a sound there is mostly -Rt): at the ears the right speaker and the
    // surround, 20 ms later, then undo each other's level while the time cue points right, and the
    // sound is heard left. So the right feed takes it with the surround's polarity, as the left feed
    // does between the left and the surround. Near the right's own direction it turns over, through
    // none (all to the surround), so that a sound right at it (Lt about 0) never flips.
    if (c[SURROUND] * c[SURROUND] > 0.5f && c[SPEAKER_RIGHT] * c[SPEAKER_RIGHT] > 0.5f) {
        const float t = std::clamp((1 - pan[SPEAKER_RIGHT]) / (1 - REAR_RIGHT_TURNED), 0.0f, 1.0f);
        const float right = pan[SPEAKER_RIGHT] * -std::cos(float(std::numbers::pi) * t);
        wanted[SPEAKER_RIGHT] = right;
        wanted[SURROUND] = std::sqrt(std::max(0.0f, 1 - right * right));
    }
    const Float4 correction = dominance * (wanted - c);
    return {PASSIVE_LT + correction * e0, PASSIVE_RT + correction * e1};
}

SpeakerFrame SurroundDecoder::shares_of_one_source(DecoderMode mode, double phi) {
    const auto e0 = float(std::cos(phi)), e1 = float(std::sin(phi));
    const auto [from_lt, from_rt] =
        mode == DecoderMode::Active ? steered(e0, e1, 1.0f) : std::pair{PASSIVE_LT, PASSIVE_RT};
    const Float4 shares = from_lt * e0 + from_rt * e1;
    return {shares[0], shares[1], shares[2], shares[3]};
}

// The matrix for the levels as they stand, as the glide's new target (in float, the four feeds at
// once: what it steers is float anyway).
void SurroundDecoder::steer() {
    const double total = level_l_ + level_r_;
    silent_ = total < SILENCE_LEVEL;
    if (silent_) {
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
    std::tie(target_lt_, target_rt_) = steered(e0, e1, dominance);
}

// A block's frames are in, their weighted squares summed in `sums`: the levels brought up to date,
// and the glide from the last steering to the new one.
SurroundDecoder::Glide SurroundDecoder::end_block(Float4 sums) {
    level_l_ = block_decay_ * level_l_ + double(sums[0]);
    level_lr_ = block_decay_ * level_lr_ + double(sums[1]);
    level_r_ = block_decay_ * level_r_ + double(sums[3]);
    const bool from_silence = silent_;
    Glide g{target_lt_, target_rt_, {}, {}};
    steer();
    // Out of a silence there is nothing to glide from: the first steering holds at once.
    if (from_silence) g.from_lt = target_lt_, g.from_rt = target_rt_;
    g.step_lt = (target_lt_ - g.from_lt) * per_block_frame_;
    g.step_rt = (target_rt_ - g.from_rt) * per_block_frame_;
    return g;
}

// The steering for each block that ends within the frames, ahead of the matrix: one steering does not
// wait on the one before it, so that their square roots and divisions overlap, and the matrix's loop
// never waits on one. `input(i)` is frame i as (Lt, Rt).
template <class Input>
void SurroundDecoder::steer_ahead(Input input, size_t frames) {
    glides_.clear();
    Float4 sums = block_sums_;
    unsigned at = block_pos_;
    const float* const weight = weights_.data();
    for (size_t i = 0; i < frames; ++i) {
        const auto [lt, rt] = input(i);
        // Lt^2, Lt Rt, Rt Lt, Rt^2.
        const Float4 lr = {lt, rt, 0, 0};
        sums += weight[at] *
                (__builtin_shufflevector(lr, lr, 0, 0, 1, 1) * __builtin_shufflevector(lr, lr, 0, 1, 0, 1));
        if (++at == block_frames_) {
            glides_.push_back(end_block(sums));
            sums = Float4{};
            at = 0;
        }
    }
    block_sums_ = sums;
}

// The matrix over the frames, gliding from block to block in active mode; `input(i)` is frame i as
// (Lt, Rt). The surround's lane is left for band_and_delay().
template <bool ACTIVE, class Input>
void SurroundDecoder::matrix(Input input, size_t frames, SpeakerFrame* feeds, float gain) {
    if constexpr (ACTIVE) steer_ahead(input, frames);
    // The state in locals for the loop (the stores of the feeds could alias the members).
    Float4 from_lt = from_lt_, from_rt = from_rt_, step_lt = step_lt_, step_rt = step_rt_;
    unsigned at = block_pos_;
    const unsigned block_frames = block_frames_;
    const Glide* glide = glides_.data();
    for (size_t i = 0; i < frames; ++i) {
        const auto [lt, rt] = input(i);
        store_float4(feeds[i].data(), (from_lt * lt + from_rt * rt) * gain);
        if constexpr (ACTIVE) {
            from_lt += step_lt;
            from_rt += step_rt;
            if (++at == block_frames) {
                from_lt = glide->from_lt, from_rt = glide->from_rt;
                step_lt = glide->step_lt, step_rt = glide->step_rt;
                ++glide;
                at = 0;
            }
        }
    }
    from_lt_ = from_lt, from_rt_ = from_rt, step_lt_ = step_lt, step_rt_ = step_rt, block_pos_ = at;
}

// The surround feed band-limited and delayed, in place.
void SurroundDecoder::band_and_delay(SpeakerFrame* feeds, size_t frames) {
    Section high_pass = high_pass_, low_pass = low_pass_;
    const bool low_pass_on = low_pass_on_;
    float* const line = delay_line_.data();
    const size_t line_size = delay_line_.size();
    size_t pos = delay_pos_;
    for (size_t i = 0; i < frames; ++i) {
        double s = filtered(high_pass, double(feeds[i][SURROUND]));
        if (low_pass_on) s = filtered(low_pass, s);
        float delayed = float(s);
        if (line_size) {
            std::swap(delayed, line[pos]);
            if (++pos == line_size) pos = 0;
        }
        feeds[i][SURROUND] = delayed;
    }
    for (double* z : {&high_pass.x1, &high_pass.x2, &high_pass.y1, &high_pass.y2, &low_pass.x1, &low_pass.x2,
                      &low_pass.y1, &low_pass.y2})
        if (std::abs(*z) < FILTER_FLOOR) *z = 0;
    high_pass_ = high_pass, low_pass_ = low_pass, delay_pos_ = pos;
}

SpeakerFrame SurroundDecoder::process(float lt, float rt) {
    SpeakerFrame out;
    auto input = [lt, rt](size_t) { return std::pair{lt, rt}; };
    if (mode_ == DecoderMode::Active)
        matrix<true>(input, 1, &out, 1.0f);
    else
        matrix<false>(input, 1, &out, 1.0f);
    band_and_delay(&out, 1);
    return out;
}

void SurroundDecoder::process(const int16_t* left_right, size_t frames, SpeakerFrame* feeds, float gain) {
    // Converted once for the two passes that read them (a loop the compiler does eight at a time).
    in_.resize(2 * frames);
    float* const pair = in_.data();
    for (size_t i = 0; i < 2 * frames; ++i) pair[i] = float(left_right[i]) * (1.0f / 32768);
    auto input = [pair](size_t i) { return std::pair{pair[2 * i], pair[2 * i + 1]}; };
    if (mode_ == DecoderMode::Active)
        matrix<true>(input, frames, feeds, gain);
    else
        matrix<false>(input, frames, feeds, gain);
    band_and_delay(feeds, frames);
}

}  // namespace host
