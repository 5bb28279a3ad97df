/*
 * Draws the status block over itself: the first call reserves four rows and stores the top one in
 * status_top_row, and later calls put the cursor back there. All three lines are passed on each
 * call, since a bare line end steps over a line without erasing it.
 */
#include "app/status.h"

#include "app/settings.h"
#include "pc/pc.h"

int16_t status_top_row = -1;

const char* const MIXER_SOURCE_NAMES[8] = {
    "FM",         " ",           "External Line-in", "Internal Line-in jack",
    "Microphone", "Tonalux PCM", "PC Speaker",       "SB PCM",
};

void app_status_load_image() {
    status_top_row = -1;
}

uint16_t app_get_cursor_row() {
    pc::Regs r;
    r.ax = 0x0300;  // read cursor position
    r.bx = 0x0000;  // page 0
    pc::int86(0x10, r);
    return pc::high_byte(r.dx);
}

void app_set_cursor(uint16_t column, uint16_t row) {
    pc::Regs r;
    r.ax = 0x0200;  // set cursor position
    r.bx = 0x0000;  // page 0
    r.dx = uint16_t((uint16_t(row & 0xFF) << 8) | (column & 0xFF));
    pc::int86(0x10, r);
}

void app_show_status(uint16_t flags) {
    if (status_top_row == -1) {
        // Four line ends make room for the block, scrolling the screen if the cursor is low.
        pc::printf("\n\n\n\n");
        // From row 10 the cursor moves to 14 and the top is 10; on the last row of a 25-row screen
        // it stays at 24 and the top is 20.
        const int row = int(app_get_cursor_row()) - 4;
        status_top_row = int16_t(row < 0 ? 0 : row);
    }
    app_set_cursor(0, uint16_t(status_top_row));
    // The trailing blanks wipe digits left over when a number gets shorter, such as 100 becoming
    // 99.
    if (flags & STATUS_JOYSTICK)
        pc::printf("Joystick:   x=%d y=%d    \n", int(int16_t(settings.pos_x)), int(int16_t(settings.pos_y)));
    else
        pc::printf("\n");
    if (flags & STATUS_LEVELS)
        pc::printf("Left/Right: l=%d r=%d    \n", int(int16_t(settings.level_left)),
                   int(int16_t(settings.level_right)));
    else
        pc::printf("\n");
    if (flags & STATUS_MIXER)
        pc::printf("Mixer channel is %s (%d)                        \n",
                   MIXER_SOURCE_NAMES[settings.mixer_source & 7], int(int16_t(settings.mixer_source)));
    else
        pc::printf("\n");
}
