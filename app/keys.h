// Keyboard control during playback: the arrow keys move the sound, the digits 0-7 choose the mixer
// source, ESC ends the run.
#pragma once

#include <cstdint>

// Key codes as app_read_key returns them.
constexpr uint16_t KEY_ESC = 0x1B;
constexpr uint16_t KEY_UP = 0x4800;
constexpr uint16_t KEY_LEFT = 0x4B00;
constexpr uint16_t KEY_RIGHT = 0x4D00;
constexpr uint16_t KEY_DOWN = 0x5000;

// The far edge of the positions the arrow keys reach (256 itself included).
constexpr uint16_t KEY_POSITION_LIMIT = 256;

// Handles one waiting key, if any, and positions the sound anew after every key but ESC. Returns
// 0xFFFF for ESC, else 0 (also when no key was waiting).
uint16_t app_handle_key();
