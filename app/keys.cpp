/*
 * Takes at most one key per call and turns it into a change of position or mixer source in
 * settings, then applies both through app_position_sound. ESC returns before that, leaving the
 * levels untouched.
 */
#include "app/keys.h"

#include <cctype>

#include "app/info.h"
#include "app/mixer_routing.h"
#include "app/positioning.h"
#include "app/settings.h"
#include "app/status.h"

namespace {

void move_by_arrow(uint16_t key) {
    switch (key) {
        case KEY_UP:
            // The position is unsigned: a step below 0 would wrap to 65535.
            if (settings.pos_y != 0) --settings.pos_y;
            break;
        case KEY_DOWN:
            if (settings.pos_y < KEY_POSITION_LIMIT) ++settings.pos_y;
            break;
        case KEY_LEFT:
            if (settings.pos_x != 0) --settings.pos_x;
            break;
        case KEY_RIGHT:
            if (settings.pos_x < KEY_POSITION_LIMIT) ++settings.pos_x;
            break;
        default:
            break;
    }
}

}  // namespace

uint16_t app_handle_key() {
    const uint16_t key = app_read_key(0);
    if (key == 0) return 0;
    if (key < 0x100) {
        if (key == KEY_ESC) return 0xFFFF;
        if (isdigit(key)) {
            const uint16_t source = uint16_t(key - '0');
            // The range test comes first because 8 and 9 lie outside the table; 1 is refused by
            // its -1 entry.
            if (source <= 7 && MIXER_ROUTING[source][0] != -1) settings.mixer_source = source;
            app_show_status(STATUS_MIXER);
        }
    } else {
        move_by_arrow(key);
    }
    app_position_sound(settings.mixer_source);
    return 0;
}
