#include "host/listen/binaural.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "host/dsp/inverse_filter.h"
#include "host/listen/response_cache.h"
#include "lazy/mysofa_library.h"

namespace host {

namespace {

// a * x + b * (y delayed by `delay` samples), as long as the longer needs.
std::vector<float> mix(float a, const std::vector<float>& x, float b, const std::vector<float>& y,
                       size_t delay) {
    std::vector<float> out(std::max(x.size(), y.size() + delay), 0.0f);
    for (size_t k = 0; k < x.size(); ++k) out[k] += a * x[k];
    for (size_t k = 0; k < y.size(); ++k) out[k + delay] += b * y[k];
    return out;
}

// a convolved with b.
std::vector<float> convolved(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> out(a.size() + b.size() - 1, 0.0f);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t k = 0; k < b.size(); ++k) out[i + k] += a[i] * b[k];
    return out;
}

}  // namespace

BinauralRenderer::BinauralRenderer(std::shared_ptr<const Hrtf> hrtf, std::string cache_dir)
    : hrtf_(std::move(hrtf)), cache_dir_(std::move(cache_dir)) {}

std::string BinauralRenderer::cache_key(uint32_t rate_hz) const {
    // Everything the responses come from; CACHE_VERSION changes with the way they are made, and
    // another libmysofa may resample or interpolate otherwise.
    int major = 0, minor = 0, patch = 0;
    std::string why;
    if (load_mysofa(why)) mysofa().getversion(&major, &minor, &patch);
    char settings[320];
    std::snprintf(
        settings, sizeof settings,
        "front %.17g\nsurround %.17g\ndelay %.17g\nshare %.17g\nequaliser %.17g %.17g\nlibmysofa %d.%d.%d\n",
        FRONT_DEG, SURROUND_DEG, DECORRELATION_DELAY_S, DECORRELATION_SHARE, EQUALISER_S, MAX_BOOST_DB, major,
        minor, patch);
    return "binaural " + std::to_string(CACHE_VERSION) + "\nsofa " + hrtf_->path() + "\nidentity " +
           hrtf_->identity() + "\nrate " + std::to_string(rate_hz) + "\n" + settings;
}

void BinauralRenderer::set_rate(uint32_t rate_hz) {
    if (rate_hz == 0 || rate_hz == rate_hz_) return;
    rate_hz_ = rate_hz;
    convolver_.reset();
    for (EarResponses& r : responses_) r = {};
    const bool cached = !cache_dir_.empty() && !hrtf_->identity().empty();
    std::vector<std::vector<float>> arrays;
    if (cached && read_cached_arrays(cache_dir_, cache_key(rate_hz), 2 * SPEAKER_COUNT, arrays)) {
        for (int s = 0; s < SPEAKER_COUNT; ++s)
            responses_[s] = {std::move(arrays[size_t(2 * s)]), std::move(arrays[size_t(2 * s + 1)])};
    } else {
        if (!prepare(rate_hz)) return;
        if (cached) {
            std::vector<const std::vector<float>*> all;
            for (const EarResponses& r : responses_) all.push_back(&r.left), all.push_back(&r.right);
            write_cached_arrays(cache_dir_, cache_key(rate_hz), all);
        }
    }
    error_.clear();
    const size_t block = std::max<size_t>(8, std::bit_floor(size_t(BLOCK_S * rate_hz)));
    size_t longest = 0;
    for (const EarResponses& r : responses_) longest = std::max({longest, r.left.size(), r.right.size()});
    const size_t direct = block > HEAD_MOST_FRAMES ? 0 : longest <= DIRECT_MOST_TAPS ? longest : block;
    convolver_ = std::make_unique<PartitionedConvolver>(SPEAKER_COUNT, 2, block, direct);
    for (int s = 0; s < SPEAKER_COUNT; ++s) {
        convolver_->set_filter(unsigned(s), 0, responses_[s].left.data(), responses_[s].left.size());
        convolver_->set_filter(unsigned(s), 1, responses_[s].right.data(), responses_[s].right.size());
    }
}

bool BinauralRenderer::prepare(uint32_t rate_hz) {
    std::vector<EarResponses> speakers;
    if (!hrtf_->responses(rate_hz, {-FRONT_DEG, 0, FRONT_DEG, -SURROUND_DEG, SURROUND_DEG}, speakers, error_))
        return false;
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
    responses_[SPEAKER_SURROUND] = {spread(rear_left.left, rear_right.left),
                                    spread(rear_left.right, rear_right.right)};

    // Equalised to the centre (free field, as headphone playback of measured sets is): a measured
    // set carries the ear canal's resonance, and often a measuring loudspeaker's weak lows, which
    // would colour every speaker alike (KEMAR's is 15 dB down below 1 kHz against its 3 kHz peak).
    // Divided by the centre's magnitude, the centre sounds as its feed does and every other direction
    // keeps what sets it apart from the centre; minimum phase, so the ears' delays stay as measured.
    const std::vector<float> equaliser = minimum_phase_inverse(
        {&speakers[1].left, &speakers[1].right}, size_t(EQUALISER_S * rate_hz) | 1, MAX_BOOST_DB);
    for (EarResponses& r : responses_) {
        r.left = convolved(r.left, equaliser);
        r.right = convolved(r.right, equaliser);
    }
    return true;
}

void BinauralRenderer::process(const SpeakerFrame* feeds, size_t count, float* left_right) {
    if (!convolver_) {
        std::fill(left_right, left_right + 2 * count, 0.0f);
        return;
    }
    // The frames are the convolver's interleaved inputs as they stand.
    static_assert(sizeof(SpeakerFrame) == SPEAKER_COUNT * sizeof(float));
    convolver_->process(reinterpret_cast<const float*>(feeds), count, left_right);
}

}  // namespace host
