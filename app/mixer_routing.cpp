#include "app/mixer_routing.h"

const int8_t MIXER_ROUTING[8][2] = {
    {1, 8},    // 0 FM
    {-1, -1},  // 1 not selectable
    {3, 10},   // 2 External Line-in
    {4, 11},   // 3 Internal Line-in jack
    {5, 12},   // 4 Microphone
    {6, 13},   // 5 Tonalux PCM
    {7, 14},   // 6 PC Speaker
    {0, 15},   // 7 SB PCM
};
