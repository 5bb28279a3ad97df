// The receiver's four feeds on a multi-channel device, in SDL2's channel order (SDL_audio.h):
//   4 channels  FL FR BL BR:          left; right; the centre on both fronts as a phantom centre,
//                                     3 dB down on each; the surround on both rears
//   6 channels  FL FR FC LFE SL SR:   left, right, centre, a silent LFE, the surround on both sides
// A 6-channel WAV's default order is the same.
#pragma once

#include <cstddef>

#include "host/receiver/speakers.h"

namespace host {

// `channels` is 4 or 6; `out` gets `count` frames of `channels` samples.
void place_on_speakers(const SpeakerFrame* feeds, size_t count, unsigned channels, float* out);

}  // namespace host
