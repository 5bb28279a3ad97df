#include "host/samples/sample_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace host {

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;

// A small deterministic noise source (xorshift32), uniform in [-1, 1).
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_) / 2147483648.0 - 1.0;
    }

  private:
    uint32_t state_;
};

// A two-pole resonator with unity gain at DC, as formant synthesisers use.
class Resonator {
  public:
    void tune(double centre_hz, double bandwidth_hz, double rate_hz) {
        c_ = -std::exp(-TWO_PI * bandwidth_hz / rate_hz);
        b_ =
            2 * std::exp(-std::numbers::pi * bandwidth_hz / rate_hz) * std::cos(TWO_PI * centre_hz / rate_hz);
        a_ = 1 - b_ - c_;
    }
    double process(double x) {
        const double y = a_ * x + b_ * y1_ + c_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

  private:
    double a_ = 1, b_ = 0, c_ = 0, y1_ = 0, y2_ = 0;
};

void normalize(std::vector<float>& s) {
    float peak = 0;
    for (float x : s) peak = std::max(peak, std::abs(x));
    if (peak > 0)
        for (float& x : s) x *= SYNTH_PEAK / peak;
}

// Glottal flow of the Rosenberg model over one period, phase 0..1: opening, closing, closed.
double glottal_flow(double phase) {
    constexpr double OPEN = 0.40, CLOSING = 0.16;
    if (phase < OPEN) return 0.5 * (1 - std::cos(std::numbers::pi * phase / OPEN));
    if (phase < OPEN + CLOSING) return std::cos(std::numbers::pi / 2 * (phase - OPEN) / CLOSING);
    return 0;
}

struct Vowel {
    double f1, f2, f3;
};
// Formants of an adult male voice, Hz.
constexpr std::array<Vowel, 5> VOWELS{{{730, 1090, 2440},   // a
                                       {530, 1840, 2480},   // e
                                       {290, 2250, 2900},   // i
                                       {570, 840, 2410},    // o
                                       {320, 870, 2240}}};  // u
constexpr double BANDWIDTH[3] = {80, 100, 140};

double smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// Adds `sound(i)` for i = 0.. into `out` from `start`, wrapping round the loop.
template <class Sound>
void add_looped(std::vector<float>& out, size_t start, size_t length, Sound sound) {
    for (size_t i = 0; i < length; ++i) out[(start + i) % out.size()] += float(sound(i));
}

// The drum kit's voices at `rate` Hz: each the sound of one stroke, sample i from its start.

// Kick: a sine falling from 180 Hz to 55 Hz, dying over a third of a second.
auto kick(double rate, double gain) {
    double phase = 0;
    return [=](size_t i) mutable {
        const double t = double(i) / rate;
        phase += (55 + 125 * std::exp(-t / 0.03)) / rate;
        return gain * std::sin(TWO_PI * phase) * std::exp(-t / 0.09);
    };
}

// Snare: a band of noise and a short 190 Hz tone.
auto snare(double rate, double gain, Noise& noise) {
    Resonator band;
    band.tune(std::min(1000.0, rate * 0.3), 700, rate);
    return [=, &noise](size_t i) mutable {
        const double t = double(i) / rate;
        const double rattle = band.process(noise.next()) * 1.2 * std::exp(-t / 0.06);
        const double body = std::sin(TWO_PI * 190 * t) * std::exp(-t / 0.04);
        return gain * (rattle + 0.6 * body);
    };
}

// Hi-hat: the highest noise (a double difference), very short.
auto hi_hat(double rate, double gain, Noise& noise) {
    double x1 = 0, x2 = 0;
    return [=, &noise](size_t i) mutable {
        const double t = double(i) / rate;
        const double x = noise.next();
        const double high = x - 2 * x1 + x2;
        x2 = x1;
        x1 = x;
        return gain * 0.2 * high * std::exp(-t / 0.02);
    };
}

// Woodblock click: a few samples of impulse ringing a high, damped resonator.
auto woodblock(double rate, double gain) {
    Resonator wood;
    wood.tune(std::min(750.0, rate * 0.3), 120, rate);
    return [=](size_t i) mutable {
        const double in = i < 3 ? 1.0 : 0.0;
        return gain * wood.process(in) * 6;
    };
}

}  // namespace

std::vector<float> synth_voice(uint32_t rate_hz, size_t samples) {
    std::vector<float> out(samples, 0.0f);
    if (samples == 0 || rate_hz == 0) return out;
    const double rate = rate_hz;
    const double syllables = double(VOWELS.size());
    Resonator formant[3];
    Noise breath(0x5EED1);
    double phase = 0, last_flow = 0;
    // Two passes round the loop: the first lets the resonators settle, the second is kept.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < samples; ++i) {
            const double t = double(i) / double(samples);  // 0..1 round the loop
            const double where = t * syllables;
            const size_t syllable = size_t(where);
            const double within = where - double(syllable);
            // The vowel glides into the next one over the last third of the syllable.
            const Vowel& a = VOWELS[syllable % VOWELS.size()];
            const Vowel& b = VOWELS[(syllable + 1) % VOWELS.size()];
            const double glide = smoothstep((within - 0.67) / 0.33);
            const double f[3] = {a.f1 + (b.f1 - a.f1) * glide, a.f2 + (b.f2 - a.f2) * glide,
                                 a.f3 + (b.f3 - a.f3) * glide};
            for (int k = 0; k < 3; ++k) formant[k].tune(f[k], BANDWIDTH[k], rate);
            // Pitch: a phrase contour once round the loop, a rise and fall in each syllable, vibrato;
            // whole numbers of cycles each, so the loop closes.
            const double f0 =
                125 * (1 + 0.18 * std::sin(TWO_PI * t) + 0.10 * std::sin(TWO_PI * (where + 0.75)) +
                       0.012 * std::sin(TWO_PI * 8 * t));
            phase += f0 / rate;
            phase -= std::floor(phase);
            const double flow = glottal_flow(phase);
            // The derivative of the flow (what the lips radiate), with a little breath while open.
            double excitation = (flow - last_flow) * 8 + 0.04 * flow * breath.next();
            last_flow = flow;
            // Each syllable swells and dies away, so the syllables (and the loop) meet in near silence.
            const double envelope = std::pow(std::sin(std::numbers::pi * within), 0.7);
            double y = excitation;
            for (Resonator& r : formant) y = r.process(y);
            if (pass == 1) out[i] = float(y * envelope);
        }
    }
    normalize(out);
    return out;
}

std::vector<float> synth_drums(uint32_t rate_hz, size_t samples) {
    std::vector<float> out(samples, 0.0f);
    if (samples == 0 || rate_hz == 0) return out;
    const double rate = rate_hz;
    constexpr size_t STEPS = 16;
    const double step = double(samples) / STEPS;
    Noise noise(0xD2055);
    auto at = [&](size_t s) { return size_t(std::lround(double(s) * step)); };
    auto seconds = [&](double s) { return size_t(s * rate); };
    constexpr size_t KICKS[] = {0, 3, 8, 10};
    constexpr size_t SNARES[] = {4, 12};
    constexpr size_t CLICKS[] = {6, 7, 14, 15};
    for (size_t s : KICKS) add_looped(out, at(s), seconds(0.6), kick(rate, 1.0));
    for (size_t s : SNARES) add_looped(out, at(s), seconds(0.4), snare(rate, 0.7, noise));
    for (size_t s = 0; s < STEPS; s += 2)
        add_looped(out, at(s), seconds(0.1), hi_hat(rate, s % 4 == 2 ? 0.5 : 0.3, noise));
    for (size_t s : CLICKS) add_looped(out, at(s), seconds(0.05), woodblock(rate, s % 2 ? 0.5 : 0.35));
    normalize(out);
    return out;
}

}  // namespace host
