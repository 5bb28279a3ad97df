/*
 * Prints fixed text screens chosen by flag bits and reads single keys, the page prompts pausing
 * through that same key read.
 */
#include "app/info.h"

#include "app/console.h"
#include "app/info_texts.h"
#include "pc/pc.h"

namespace {

template <int N>
void print_lines(const char* const (&lines)[N]) {
    // Passed as an argument, so a percent sign in a text prints literally.
    for (const char* line : lines) pc::printf("%s", line);
}

void page_prompt() {
    pc::printf("Type a key to continue...");
    app_read_key(1);
    // Blanks the 25-character prompt before moving on.
    pc::printf("\r                         \n");
}

}  // namespace

uint16_t app_read_key(uint16_t wait) {
    if (wait) {
        // Byte by byte: an extended key waiting is dropped as its two bytes.
        while (app_console_key_waiting()) app_console_read_char();
        // Leaves the new key unread for the code below.
        while (!app_console_key_waiting()) {
        }
    }
    if (!app_console_key_waiting()) return 0;
    const uint8_t ch = app_console_read_char();
    if (ch != 0) return ch;
    // Up, scan code 48h, gives 4800h, clear of the characters 1-255.
    return uint16_t(app_console_read_char() * 0x100);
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
