// The surround receiver's four feeds, in the order of the four-channel file and of the meter.
#pragma once

#include <array>

namespace host {

enum Speaker : int { SPEAKER_LEFT, SPEAKER_CENTRE, SPEAKER_RIGHT, SPEAKER_SURROUND, SPEAKER_COUNT };

// One frame of the four feeds; full scale is 1.0.
using SpeakerFrame = std::array<float, SPEAKER_COUNT>;

}  // namespace host
