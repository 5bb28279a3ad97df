// Pacing by the BIOS clock tick (18.2 Hz), by polling the time-of-day count.
#pragma once

#include <cstdint>

// Low word of the tick count at the previous read.
extern uint16_t last_tick;

// Reads the tick count; returns last_tick minus its low word (zero exactly when the count has not
// moved since the previous read) and keeps that low word in last_tick.
uint16_t app_tick_changed();

// Returns once the tick count has moved `count` times, polling without a pause; 0 returns at once.
void app_wait_ticks(uint16_t count);

void app_ticks_load_image();
