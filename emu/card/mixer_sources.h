// The card's stereo sources as its board wires them into the mixer: for each source number (the
// card's own numbering, 0-7, which a program's source keys follow) the input that carries its left
// channel and the one that carries its right, and the source's name. Source 1 has no input pair on
// this board.
#pragma once

#include <cstdint>

#include "emu/card/analog_stage.h"

namespace emu {

struct MixerSourceWiring {
    const char* name;
    int left_input, right_input;  // -1: not wired
};

constexpr MixerSourceWiring TONALUX_MIXER_SOURCES[8] = {
    {"FM", 1, 8},
    {" ", -1, -1},
    {"External Line-in", LINE_IN_LEFT_INPUT, LINE_IN_RIGHT_INPUT},
    {"Internal Line-in jack", 4, 11},
    {"Microphone", 5, 12},
    {"Tonalux PCM", PCM_LEFT_INPUT, PCM_RIGHT_INPUT},
    {"PC Speaker", 7, 14},
    {"SB PCM", 0, 15},
};

}  // namespace emu
