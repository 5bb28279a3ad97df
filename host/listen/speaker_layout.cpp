#include "host/listen/speaker_layout.h"

namespace host {

namespace {
// The phantom centre: equal on both fronts at -3 dB, so that its power is the centre's own.
constexpr float PHANTOM_CENTRE_GAIN = 0.70710678f;
}  // namespace

void place_on_speakers(const SpeakerFrame* feeds, size_t count, unsigned channels, float* out) {
    for (size_t i = 0; i < count; ++i) {
        const SpeakerFrame& f = feeds[i];
        float* o = out + i * channels;
        if (channels == 6) {
            o[0] = f[SPEAKER_LEFT];
            o[1] = f[SPEAKER_RIGHT];
            o[2] = f[SPEAKER_CENTRE];
            o[3] = 0.0f;
            o[4] = o[5] = f[SPEAKER_SURROUND];
        } else {
            o[0] = f[SPEAKER_LEFT] + PHANTOM_CENTRE_GAIN * f[SPEAKER_CENTRE];
            o[1] = f[SPEAKER_RIGHT] + PHANTOM_CENTRE_GAIN * f[SPEAKER_CENTRE];
            o[2] = o[3] = f[SPEAKER_SURROUND];
        }
    }
}

}  // namespace host
