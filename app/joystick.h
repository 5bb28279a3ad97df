// Joystick A of the game port, read through the BIOS: the position scaled into pos_x and pos_y and
// the switches into buttons; and the calibration, once before playback, from the stick held in its
// bottom right corner.
#pragma once

#include <cstdint>

// Scales at which the reading is the raw count plus 1 (the calibration's view).
constexpr uint16_t JOYSTICK_RAW_SCALE = 100;

// Values the calibration leaves in keyboard-only mode.
constexpr uint16_t KEYBOARD_ONLY_POSITION = 128;
constexpr uint16_t KEYBOARD_ONLY_SCALE = 61;

// Reads joystick A: pos_x = x * scale_x / 100 + 1, pos_y likewise; buttons = the four switches,
// bit 0-3, a set bit for a pressed one.
void app_read_joystick(uint16_t scale_x, uint16_t scale_y);

// Asks for the stick in the bottom right corner and a fire button, showing the position meanwhile;
// sets scale_x, scale_y and centre_y from that corner. ESC ends it early, leaving them as they were.
// In keyboard-only mode it only sets fixed values.
void app_calibrate_joystick();
