/*
 * Turns the pointer's cell and button into joystick A's state. port_ keeps the whole state between
 * calls, so a move preserves the held switch and a click preserves the position.
 */
#include "host/joystick/mouse.h"

#include <algorithm>

namespace host {

namespace {

// Cell `index` of `cells` along the range, rounded to nearest.
uint16_t count_along(int index, int cells) {
    // Dividing by the last index puts both edges exactly on the limits. Column 1 of 80 gives 8 +
    // (392 + 39) / 79 = 13.
    const int last = cells - 1;
    const int i = std::clamp(index, 0, last);
    constexpr int SPAN = JOYSTICK_COUNT_HIGH - JOYSTICK_COUNT_LOW;
    return uint16_t(JOYSTICK_COUNT_LOW + (i * SPAN + last / 2) / last);
}

}  // namespace

uint16_t count_from_column(int col) {
    return count_along(col, emu::SCREEN_COLS);
}
uint16_t count_from_row(int row) {
    return count_along(row, emu::SCREEN_ROWS);
}

MouseJoystick::MouseJoystick(emu::Machine& m) : m_(m), port_(centred_joystick()) {
    set_joystick(m_, port_);
}

void MouseJoystick::mouse_moved(int col, int row) {
    port_.axes[0] = count_from_column(col);
    port_.axes[1] = count_from_row(row);
    set_joystick(m_, port_);
}

void MouseJoystick::mouse_button(bool down) {
    port_.switches_pressed =
        down ? uint8_t(port_.switches_pressed | 1u) : uint8_t(port_.switches_pressed & ~1u);
    set_joystick(m_, port_);
}

}  // namespace host
