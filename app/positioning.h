// Sound positioning: the position (pos_x, pos_y against centre_y) becomes two mixer levels on the
// two inputs of a mixer source, and the vertical side of the centre picks the right input's path
// (the path words, MIXER_PATH_*, are the driver's: driver/driver.h).
#pragma once

#include <cstdint>

// The levels positioning sets, on the driver's 0-100 scale.
constexpr uint16_t LEVEL_FLOOR = 50;
constexpr uint16_t LEVEL_CEILING = 100;

// Weights falling from 117 at index 0 to 0 at index 255.
constexpr int LEVEL_CURVE_LENGTH = 256;
extern const uint8_t LEVEL_CURVE[LEVEL_CURVE_LENGTH];

// Sets the two mixer inputs of `source` (a valid MIXER_ROUTING pair) from the position, and records
// the levels in settings.level_left and settings.level_right.
void app_position_sound(uint16_t source);
