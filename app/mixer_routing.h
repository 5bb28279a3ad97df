// For each mixer source 0-7, the mixer inputs that carry its left and its right channel. A pair
// whose first entry is -1 marks a source that cannot be chosen.
#pragma once

#include <cstdint>

extern const int8_t MIXER_ROUTING[8][2];
