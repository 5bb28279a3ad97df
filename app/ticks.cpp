#include "app/ticks.h"

#include "pc/pc.h"

uint16_t last_tick = 0;

void app_ticks_load_image() {
    last_tick = 0;
}

uint16_t app_tick_changed() {
    pc::Regs r;
    r.ax = 0x0000;  // read the time-of-day count into CX:DX
    pc::int86(0x1A, r);
    const uint16_t low_word = r.dx;
    const uint16_t change = uint16_t(last_tick - low_word);
    last_tick = low_word;
    return change;
}

void app_wait_ticks(uint16_t count) {
    app_tick_changed();  // the current count is the reference
    while (count != 0) {
        if (app_tick_changed() != 0) --count;
    }
}
