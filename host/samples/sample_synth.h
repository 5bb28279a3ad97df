// The two sounds that ship with the demo, made from nothing but synthesis so that they are ours:
//   voice: a pulse train shaped like the glottis' flow, through three formant resonators gliding
//          through the vowels a, e, i, o, u, one syllable each, with the pitch rising and falling
//   drums: a one-bar pattern of kick, snare, hi-hat and woodblock clicks
// Their sound lies mostly below about 1 kHz (a low snare and woodblock, a quiet hi-hat): that is where
// the card's rear placement, the right channel inverted and a sample or two late, decodes as surround
// (S/C = cot^2(pi f d)), so both show the movement front to back well.
// Both are made as loops of exactly `samples` samples (what rings past the end is folded back onto
// the start), so that the demo's endless repeat has no seam, and peak at PEAK (about -1 dB). They are
// deterministic: the same arguments give the same samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

constexpr float SYNTH_PEAK = 0.9f;

std::vector<float> synth_voice(uint32_t rate_hz, size_t samples);
std::vector<float> synth_drums(uint32_t rate_hz, size_t samples);

}  // namespace host
