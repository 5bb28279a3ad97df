// The mixer preset made once per run, before the positioning first sets the chosen source: the
// Tonalux PCM inputs fully open on the play-only path, and inputs 2 and 9 on play and record.
#pragma once

#include <cstdint>

struct MixerPresetCall {
    uint16_t level;
    uint16_t path;
    uint16_t input;
};

constexpr int MIXER_PRESET_CALLS = 4;
extern const MixerPresetCall MIXER_PRESET[MIXER_PRESET_CALLS];

// Opens the resident driver and sends the preset. Returns 0xFFFF when a usable driver took it; 0,
// after printing "Cannot find TXSOUND.SYS\n", when there is none.
uint16_t stream_mixer_preset();
