// The surround receiver's four feeds, in the order of the four-channel file and of the meter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace host {

enum Speaker : int { SPEAKER_LEFT, SPEAKER_CENTRE, SPEAKER_RIGHT, SPEAKER_SURROUND, SPEAKER_COUNT };

// One frame of the four feeds; full scale is 1.0.
using SpeakerFrame = std::array<float, SPEAKER_COUNT>;

// Whoever takes the feeds as they are decoded, besides the meter and the speakers file (the plot's
// recorder): `count` frames of SPEAKER_COUNT interleaved feeds at `rate_hz`.
class SpeakerFeedsSink {
  public:
    virtual ~SpeakerFeedsSink() = default;
    virtual void feeds(const float* frames, size_t count, uint32_t rate_hz) = 0;
};

}  // namespace host
