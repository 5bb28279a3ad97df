// The receiver's four feeds on a multi-channel device, in SDL2's channel order (SDL_audio.h):
//   4 channels  FL FR BL BR:          left; right; the centre on both fronts as a phantom centre,
//                                     3 dB down on each; the surround on both rears, 3 dB down on each
//   6 channels  FL FR FC LFE SL SR:   left, right, centre, a silent LFE, the surround on both
//                                     surround speakers (the rear pair on PulseAudio), 3 dB down on each
// The mono surround and the phantom centre keep their power over the two speakers they play from,
// as a receiver's bass management and surround do. A 6-channel WAV's default order is the same
// (and --listen-wav says so in its channel mask).
#pragma once

#include <cstddef>

#include "host/receiver/speakers.h"

namespace host {

// What each of the `channels` (4 or 6) takes of each feed: gains[channel][feed].
using SpeakerGains = float[SPEAKER_COUNT];
const SpeakerGains* speaker_gains(unsigned channels);

// `channels` is 4 or 6; `out` gets `count` frames of `channels` samples, each times `gain`.
void place_on_speakers(const SpeakerFrame* feeds, size_t count, unsigned channels, float* out,
                       float gain = 1.0f);

}  // namespace host
