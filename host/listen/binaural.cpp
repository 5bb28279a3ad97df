#include "host/listen/binaural.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace host {

namespace {

// a * x + b * (y delayed by `delay` samples), as long as the longer needs.
std::vector<float> mix(float a, const std::vector<float>& x, float b, const std::vector<float>& y, size_t delay) {
    std::vector<float> out(std::max(x.size(), y.size() + delay), 0.0f);
    for (size_t k = 0; k < x.size(); ++k) out[k] += a * x[k];
    for (size_t k = 0; k < y.size(); ++k) out[k + delay] += b * y[k];
    return out;
}

// The power gain (geometric mean) of a response over the band where the demo's sounds have most of
// their energy, at log-spaced frequencies from 100 Hz to 2 kHz (or near the rate's Nyquist).
double band_gain(const std::vector<float>& taps, uint32_t rate_hz) {
    const double top = std::min(2000.0, 0.45 * rate_hz);
    constexpr int POINTS = 24;
    double sum = 0;
    for (int k = 0; k < POINTS; ++k) {
        const double f = 100.0 * std::pow(top / 100.0, k / double(POINTS - 1));
        const double w = 2 * M_PI * f / rate_hz;
        double re = 0, im = 0;
        for (size_t n = 0; n < taps.size(); ++n) re += taps[n] * std::cos(w * double(n)), im -= taps[n] * std::sin(w * double(n));
        sum += std::log(re * re + im * im + 1e-20);
    }
    return std::exp(sum / POINTS);
}

}  // namespace

BinauralRenderer::BinauralRenderer(std::shared_ptr<const Hrtf> hrtf) : hrtf_(std::move(hrtf)) {}

void BinauralRenderer::set_rate(uint32_t rate_hz) {
    if (rate_hz == 0 || rate_hz == rate_hz_) return;
    rate_hz_ = rate_hz;
    convolver_.reset();
    for (EarResponses& r : responses_) r = {};
    std::vector<EarResponses> speakers;
    if (!hrtf_->responses(rate_hz, {-FRONT_DEG, 0, FRONT_DEG, -SURROUND_DEG, SURROUND_DEG}, speakers, error_))
        return;
    error_.clear();
    responses_[SPEAKER_LEFT] = speakers[0];
    responses_[SPEAKER_CENTRE] = speakers[1];
    responses_[SPEAKER_RIGHT] = speakers[2];
    // Surround: rear left gets a*S + b*S', rear right a*S - b*S' (S' the late copy), with
    // a^2 + b^2 = 1/2 so that the two together carry the surround's power. Per ear:
    // a*(hL + hR) + b*(hL - hR) delayed.
    const double a = std::sqrt(0.5 / (1 + DECORRELATION_SHARE * DECORRELATION_SHARE));
    const double b = DECORRELATION_SHARE * a;
    const size_t delay = size_t(std::lround(DECORRELATION_DELAY_S * rate_hz));
    const EarResponses& rear_left = speakers[3];
    const EarResponses& rear_right = speakers[4];
    auto spread = [&](const std::vector<float>& from_left, const std::vector<float>& from_right) {
        std::vector<float> sum = mix(1, from_left, 1, from_right, 0);
        std::vector<float> difference = mix(1, from_left, -1, from_right, 0);
        return mix(float(a), sum, float(b), difference, delay);
    };
    responses_[SPEAKER_SURROUND] = {spread(rear_left.left, rear_right.left), spread(rear_left.right, rear_right.right)};

    // Measured sets are loudness-normalised over their whole band, where the ear canal's resonance
    // lifts the highs (and a measuring loudspeaker may lack the lows): below 2 kHz, where the demo's
    // sounds live, a sound from the centre speaker would come out some 15 dB quieter than the centre
    // feed. One gain, taken from the centre's response there, puts it at the feed's level and keeps
    // the directions' differences as measured.
    const double centre = 0.5 * (band_gain(speakers[1].left, rate_hz) + band_gain(speakers[1].right, rate_hz));
    const auto gain = float(centre > 0 ? 1 / std::sqrt(centre) : 1);
    for (EarResponses& r : responses_) {
        for (float& t : r.left) t *= gain;
        for (float& t : r.right) t *= gain;
    }

    const size_t block = std::max<size_t>(8, std::bit_floor(size_t(BLOCK_S * rate_hz)));
    convolver_ = std::make_unique<PartitionedConvolver>(SPEAKER_COUNT, 2, block);
    for (int s = 0; s < SPEAKER_COUNT; ++s) {
        convolver_->set_filter(unsigned(s), 0, responses_[s].left.data(), responses_[s].left.size());
        convolver_->set_filter(unsigned(s), 1, responses_[s].right.data(), responses_[s].right.size());
    }
}

void BinauralRenderer::process(const SpeakerFrame* feeds, size_t count, float* left_right) {
    if (!convolver_) {
        std::fill(left_right, left_right + 2 * count, 0.0f);
        return;
    }
    static_assert(sizeof(SpeakerFrame) == SPEAKER_COUNT * sizeof(float));
    convolver_->process(feeds->data(), count, left_right);
}

}  // namespace host
