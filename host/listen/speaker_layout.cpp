#include "host/listen/speaker_layout.h"

namespace host {

namespace {

// Half the power on each of two speakers: -3 dB.
constexpr float HALF = 0.70710678f;

// What each channel takes of the left, centre, right and surround feeds.
constexpr SpeakerGains QUAD[4] = {{1, HALF, 0, 0},       // FL
                                  {0, HALF, 1, 0},       // FR
                                  {0, 0, 0, HALF},       // BL
                                  {0, 0, 0, HALF}};      // BR
constexpr SpeakerGains FIVE_ONE[6] = {{1, 0, 0, 0},      // FL
                                      {0, 0, 1, 0},      // FR
                                      {0, 1, 0, 0},      // FC
                                      {0, 0, 0, 0},      // LFE
                                      {0, 0, 0, HALF},   // SL
                                      {0, 0, 0, HALF}};  // SR

}  // namespace

const SpeakerGains* speaker_gains(unsigned channels) {
    return channels == 6 ? FIVE_ONE : QUAD;
}

void place_on_speakers(const SpeakerFrame* feeds, size_t count, unsigned channels, float* out, float gain) {
    const SpeakerGains* g = speaker_gains(channels);
    for (size_t i = 0; i < count; ++i) {
        const SpeakerFrame& f = feeds[i];
        float* o = out + i * channels;
        for (unsigned c = 0; c < channels; ++c)
            o[c] = gain *
                   (g[c][SPEAKER_LEFT] * f[SPEAKER_LEFT] + g[c][SPEAKER_CENTRE] * f[SPEAKER_CENTRE] +
                    g[c][SPEAKER_RIGHT] * f[SPEAKER_RIGHT] + g[c][SPEAKER_SURROUND] * f[SPEAKER_SURROUND]);
    }
}

}  // namespace host
