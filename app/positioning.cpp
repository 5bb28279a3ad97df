#include "app/positioning.h"

#include "app/mixer_routing.h"
#include "app/settings.h"
#include "driver/driver.h"

// clang-format off
const uint8_t LEVEL_CURVE[LEVEL_CURVE_LENGTH] = {
    117, 117, 117, 117, 117, 117, 117, 117, 117, 115, 117, 115, 115, 117, 115, 115,
    115, 115, 115, 115, 115, 115, 115, 115, 115, 115, 115, 115, 115, 115, 115, 113,
    113, 113, 113, 113, 113, 113, 113, 113, 113, 112, 112, 112, 112, 112, 112, 112,
    112, 112, 112, 110, 110, 110, 110, 110, 110, 110, 108, 108, 108, 108, 108, 108,
    108, 106, 106, 106, 106, 106, 105, 105, 105, 105, 105, 105, 105, 103, 103, 103,
    103, 103, 101, 101, 101, 101,  99,  99,  99,  99,  99,  98,  98,  98,  98,  98,
     96,  96,  96,  96,  94,  94,  94,  94,  94,  92,  92,  92,  92,  91,  91,  91,
     89,  89,  89,  89,  87,  87,  87,  87,  85,  85,  85,  84,  84,  84,  84,  82,
     82,  82,  80,  80,  80,  80,  78,  78,  78,  77,  77,  77,  75,  75,  75,  73,
     73,  73,  73,  71,  71,  71,  70,  70,  70,  68,  68,  68,  66,  66,  66,  64,
     64,  64,  63,  63,  63,  61,  61,  61,  59,  59,  59,  57,  57,  57,  56,  56,
     54,  54,  54,  52,  52,  50,  50,  50,  49,  49,  49,  47,  47,  45,  45,  45,
     43,  43,  43,  42,  42,  40,  40,  40,  38,  38,  38,  36,  36,  35,  35,  35,
     33,  33,  33,  31,  31,  29,  29,  29,  28,  28,  26,  26,  26,  24,  24,  22,
     22,  22,  21,  21,  19,  19,  19,  17,  17,  15,  15,  15,  14,  14,  12,  12,
     12,  10,  10,   8,   8,   7,   7,   7,   5,   5,   3,   3,   3,   1,   1,   0,
};
// clang-format on

namespace {

// An index past the end of the curve reads its last weight, 0: the Right arrow and the joystick
// can take pos_x to 256 and beyond (full right, as at 255), and the vertical distance can exceed
// 127 (the quietest both levels get). The index is formed in 32 bits, so a distance of 32768 or
// more cannot wrap round to the loudest weight.
uint16_t curve_at(uint32_t index) {
    return LEVEL_CURVE[index < LEVEL_CURVE_LENGTH ? index : LEVEL_CURVE_LENGTH - 1];
}

uint16_t level_from(uint16_t v, uint16_t weight) {
    const uint16_t level = uint16_t(uint16_t(v * weight) / 100 + LEVEL_FLOOR);
    return level > LEVEL_CEILING ? LEVEL_CEILING : level;
}

}  // namespace

void app_position_sound(uint16_t source) {
    const uint16_t a = curve_at(settings.pos_x);
    const uint16_t b = uint16_t(LEVEL_CURVE[0] - a);
    const uint16_t d = settings.centre_y >= settings.pos_y ? uint16_t(settings.centre_y - settings.pos_y)
                                                           : uint16_t(settings.pos_y - settings.centre_y);
    const uint16_t v = curve_at(uint32_t(d) * 2);

    const uint16_t weight_right = uint16_t(uint16_t(b * 100) / 256);
    const uint16_t weight_left = uint16_t(uint16_t(a * 100) / 256);
    uint16_t level_left = level_from(v, weight_left);
    uint16_t level_right = level_from(v, weight_right);
    // Above the centre both inputs stay in step; at or below it the right input takes the longer
    // path and the decoder hears the sound from behind.
    const uint16_t right_path =
        settings.centre_y > settings.pos_y ? MIXER_PATH_PLAY_ONLY : MIXER_PATH_PLAY_RECORD;
    if (settings.swap_channels) {
        const uint16_t t = level_left;
        level_left = level_right;
        level_right = t;
    }

    const int8_t* inputs = MIXER_ROUTING[source];
    settings.level_left = level_left;
    drv_set_mixer_level(level_left, MIXER_PATH_PLAY_ONLY, uint16_t(int16_t(inputs[0])));
    settings.level_right = level_right;
    drv_set_mixer_level(level_right, right_path, uint16_t(int16_t(inputs[1])));
}
