// The three-line status block (position, levels, mixer source), redrawn in place with the BIOS
// cursor. Its rows are fixed by the first drawing.
#pragma once

#include <cstdint>

constexpr uint16_t STATUS_JOYSTICK = 1;
constexpr uint16_t STATUS_LEVELS = 2;
constexpr uint16_t STATUS_MIXER = 4;

// Screen row of the block's first line; -1 until the first drawing.
extern int16_t status_top_row;

// Display names of the mixer sources 0-7.
extern const char* const MIXER_SOURCE_NAMES[8];

// Redraws the lines whose flags are set; a line whose flag is clear keeps what it showed. The cursor
// ends at the start of the row below the block.
void app_show_status(uint16_t flags);

// Row of the text cursor on video page 0 (0 at the top).
uint16_t app_get_cursor_row();
// Puts the text cursor of video page 0 at `column`, `row`.
void app_set_cursor(uint16_t column, uint16_t row);

void app_status_load_image();
