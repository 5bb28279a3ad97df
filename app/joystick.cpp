#include "app/joystick.h"

#include "app/console.h"
#include "app/settings.h"
#include "app/status.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t CHAR_ESC = 27;
// A corner reading above this is scaled to just below 256.
constexpr uint16_t CORNER_FULL_SCALE = 255;
constexpr uint16_t CORNER_TARGET = 25600;  // 256 * 100: the scale that takes a reading to 256
constexpr int PROMPT_ROWS = 3;             // the two prompt lines and an empty one, above the block

uint16_t scaled(uint16_t count, uint16_t scale) {
    return uint16_t(uint32_t(count) * scale / 100 + 1);
}

}  // namespace

void app_read_joystick(uint16_t scale_x, uint16_t scale_y) {
    pc::Regs r;
    r.ax = 0x8400;
    r.dx = 1;  // the resistive inputs
    pc::int86(0x15, r);
    const uint16_t x = r.ax;
    const uint16_t y = r.bx;

    r = pc::Regs{};
    r.ax = 0x8400;
    r.dx = 0;  // the switches, 0 = pressed
    pc::int86(0x15, r);
    settings.buttons = uint16_t(((pc::low_byte(r.ax) >> 4) & 0x0F) ^ 0x0F);

    settings.pos_x = scaled(x, scale_x);
    settings.pos_y = scaled(y, scale_y);
}

void app_calibrate_joystick() {
    if (settings.keyboard_only) {
        settings.pos_x = settings.pos_y = settings.centre_y = KEYBOARD_ONLY_POSITION;
        settings.scale_x = settings.scale_y = KEYBOARD_ONLY_SCALE;
        return;
    }
    uint16_t prompt_row = app_get_cursor_row();
    const bool block_placed_here = status_top_row == -1;
    pc::printf("Please position the Joystick in the bottom right corner.\n");
    pc::printf("Press a fire button when in position\n\n");
    app_show_status(STATUS_JOYSTICK);  // the first drawing: the block goes below the prompt
    // Near the bottom the prompt and the block's line ends scroll the screen, and the prompt with
    // it: it then stands as many rows above the remembered row as the block stands above the row
    // it takes when nothing scrolls.
    const int scrolled = int(prompt_row) + PROMPT_ROWS - status_top_row;
    if (block_placed_here && scrolled > 0 && scrolled <= prompt_row)
        prompt_row = uint16_t(prompt_row - scrolled);
    do {
        app_read_joystick(JOYSTICK_RAW_SCALE, JOYSTICK_RAW_SCALE);
        app_show_status(STATUS_JOYSTICK);
        if (app_console_key_waiting() && app_console_read_char() == CHAR_ESC) return;
    } while ((settings.buttons & 0x0F) == 0);

    app_set_cursor(0, prompt_row);
    pc::printf("                                                          \n");
    pc::printf("                                                          \n");

    if (settings.pos_x > CORNER_FULL_SCALE) settings.scale_x = uint16_t(CORNER_TARGET / settings.pos_x);
    if (settings.pos_y > CORNER_FULL_SCALE) settings.scale_y = uint16_t(CORNER_TARGET / settings.pos_y);
    --settings.scale_y;
    // The 16-bit product over 100, then halved: half of the corner's scaled position.
    settings.centre_y = uint16_t(uint16_t(settings.scale_y * settings.pos_y) / 100 / 2);
    --settings.scale_x;
}
