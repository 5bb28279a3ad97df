/*
 * Both calls go through interrupt 21h, with the function number in AH and the answer in AL.
 */
#include "app/console.h"

#include "pc/pc.h"

bool app_console_key_waiting() {
    pc::Regs r;
    r.ax = 0x0B00;
    pc::int86(0x21, r);
    return pc::low_byte(r.ax) != 0;
}

uint8_t app_console_read_char() {
    pc::Regs r;
    r.ax = 0x0800;
    pc::int86(0x21, r);
    return pc::low_byte(r.ax);
}
