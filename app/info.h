// The information screens (introduction, the three pages, the usage text) and the console key read
// that their page prompts and the key handling share.
#pragma once

#include <cstdint>

constexpr uint16_t INFO_INTRO = 1;
constexpr uint16_t INFO_PAGES = 2;
constexpr uint16_t INFO_USAGE = 4;

// Prints the parts selected by `flags`, in the order introduction, pages, usage. Each page ends with
// a prompt that waits for a new key.
void app_show_info(uint16_t flags);

// Key codes: 0 no key, 1-255 an ordinary key's character, 0x100 * scan code for an extended key.
// With `wait` non-zero, keys already typed are dropped and the read waits for a new one; without, it
// returns 0 at once when no key is waiting.
uint16_t app_read_key(uint16_t wait);
