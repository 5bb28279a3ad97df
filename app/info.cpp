/*
 * Prints the selected texts and turns DOS console bytes into one 16-bit key code. Each page prompt
 * waits through app_read_key, which first drops keys typed ahead, so an early keystroke cannot
 * skip a page.
 */
#include "app/info.h"

#include "app/info_texts.h"
#include "pc/pc.h"

namespace {

template <int N>
void print_lines(const char* const (&lines)[N]) {
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    for (const char* line : lines) pc::printf("%s", line);
}

bool console_key_waiting() {
    pc::Regs r;
    r.ax = 0x0B00;
    pc::int86(0x21, r);
    return pc::low_byte(r.ax) != 0;
}

uint8_t console_read_char() {
    pc::Regs r;
    r.ax = 0x0800;
    pc::int86(0x21, r);
    return pc::low_byte(r.ax);
}

void page_prompt() {
    pc::printf("Type a key to continue...");
    app_read_key(1);
    pc::printf("\r                         \n");
}

}  // namespace

uint16_t app_read_key(uint16_t wait) {
    if (wait) {
        // Byte by byte: an extended key waiting is dropped as its two bytes.
        while (console_key_waiting()) console_read_char();
        while (!console_key_waiting()) {
        }
    }
    // DOS 08h would block here, so the status is checked first.
    if (!console_key_waiting()) return 0;
    const uint8_t ch = console_read_char();
    if (ch != 0) return ch;
    // Up arrives as 0, then 0x48, and becomes 0x4800.
    return uint16_t(console_read_char() * 0x100);
}

void app_show_info(uint16_t flags) {
    if (flags & INFO_INTRO) print_lines(INTRO_TEXT);
    if (flags & INFO_PAGES) {
        print_lines(TECHNIQUE_PAGE_TEXT);
        page_prompt();
        print_lines(MIXER_PAGE_TEXT);
        page_prompt();
        print_lines(CONNECTION_PAGE_TEXT);
        page_prompt();
    }
    if (flags & INFO_USAGE) print_lines(USAGE_TEXT);
}
