// Keyboard control during playback: the arrow keys move the sound, the digits 0-7 choose the mixer
// source, ESC ends the run.
#pragma once

#include <cstdint>

#include "pc/pc.h"

// Key codes as app_read_key returns them: 0 for no key, an ordinary key's character, or 100h times
// an extended key's scan code.
constexpr uint16_t KEY_ESC = pc::key_code(pc::bios_key::ESC);  // 1Bh
constexpr uint16_t KEY_UP = pc::key_code(pc::bios_key::UP);    // 4800h
constexpr uint16_t KEY_LEFT = pc::key_code(pc::bios_key::LEFT);
constexpr uint16_t KEY_RIGHT = pc::key_code(pc::bios_key::RIGHT);
constexpr uint16_t KEY_DOWN = pc::key_code(pc::bios_key::DOWN);

// The far edge of the positions the arrow keys reach (256 itself included).
constexpr uint16_t KEY_POSITION_LIMIT = 256;

// Handles one waiting key, if any, and positions the sound anew after every key but ESC. Returns
// 0xFFFF for ESC, else 0 (also when no key was waiting).
uint16_t app_handle_key();
