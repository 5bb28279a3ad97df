#include "host/listen/headroom.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "host/listen/speaker_layout.h"

namespace host {

namespace {

// Every angle on the circle of directions, (-pi/2, pi/2], a degree apart.
constexpr int ANGLES = 180;
// Frequencies from 0 to the Nyquist at which the responses are looked at: a measured response of
// 20 ms changes little over 20 Hz at the card's rates.
constexpr int BINS = 256;

// The largest a sound at angle `phi` can be on the card's pair without either channel going past
// full scale: Lt = cos phi, Rt = sin phi times it.
double full_scale_at(double phi) {
    return 1 / std::max(std::abs(std::cos(phi)), std::abs(std::sin(phi)));
}

template <class Each>
void each_angle(Each each) {
    for (int a = 0; a < ANGLES; ++a) {
        const double phi = std::numbers::pi * (double(a + 1) / ANGLES - 0.5);
        each(phi, full_scale_at(phi));
    }
}

// A response's value at BINS frequencies from 0 to the Nyquist (Horner's rule per frequency).
std::vector<std::complex<double>> spectrum(const std::vector<float>& h) {
    std::vector<std::complex<double>> out(BINS);
    for (int k = 0; k < BINS; ++k) {
        const std::complex<double> z = std::polar(1.0, -std::numbers::pi * k / (BINS - 1));
        std::complex<double> sum = 0;
        for (size_t n = h.size(); n-- > 0;) sum = sum * z + double(h[n]);
        out[size_t(k)] = sum;
    }
    return out;
}

}  // namespace

double speakers_worst_case(unsigned channels, DecoderMode mode, float feed_gain) {
    const SpeakerGains* gains = speaker_gains(channels);
    double worst = 0;
    each_angle([&](double phi, double scale) {
        const SpeakerFrame share = SurroundDecoder::shares_of_one_source(mode, phi);
        for (unsigned c = 0; c < channels; ++c) {
            double out = 0;
            for (int k = 0; k < SPEAKER_COUNT; ++k) out += double(gains[c][k]) * share[k];
            worst = std::max(worst, std::abs(out) * scale * feed_gain);
        }
    });
    return worst;
}

double binaural_worst_case(const BinauralRenderer& renderer, DecoderMode mode, float feed_gain) {
    std::vector<std::complex<double>> ear[2][SPEAKER_COUNT];
    for (int k = 0; k < SPEAKER_COUNT; ++k) {
        const EarResponses& r = renderer.responses(Speaker(k));
        ear[0][k] = spectrum(r.left);
        ear[1][k] = spectrum(r.right);
    }
    double worst = 0;
    each_angle([&](double phi, double scale) {
        const SpeakerFrame share = SurroundDecoder::shares_of_one_source(mode, phi);
        for (const auto& e : ear)
            for (size_t b = 0; b < BINS; ++b) {
                const std::complex<double> front = double(share[SPEAKER_LEFT]) * e[SPEAKER_LEFT][b] +
                                                   double(share[SPEAKER_CENTRE]) * e[SPEAKER_CENTRE][b] +
                                                   double(share[SPEAKER_RIGHT]) * e[SPEAKER_RIGHT][b];
                const double out =
                    std::abs(front) + std::abs(double(share[SPEAKER_SURROUND]) * e[SPEAKER_SURROUND][b]);
                worst = std::max(worst, out * scale * feed_gain);
            }
    });
    return worst;
}

float headroom_gain(double worst) {
    return worst > HEARD_PEAK ? float(HEARD_PEAK / worst) : 1.0f;
}

}  // namespace host
