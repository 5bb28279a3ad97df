// The C runtime's start: the command line from the PSP as argc/argv, the program's image state, then
// the program. DOS has already taken any redirection off the command tail.
#include "app/settings.h"
#include "pc/pc.h"

namespace {

constexpr uint16_t TAIL_LENGTH = 0x80;  // the command tail in the PSP: a length byte, the text, CR
constexpr int MAX_ARGS = 64;            // a tail of 127 characters holds at most 64 words
char program_name[] = "SRND.COM";
char* argv[MAX_ARGS + 2];

bool blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

extern "C" [[noreturn]] void pc16_main() {
    // The tail lies in the PSP, at the bottom of the program's own segment; its words are cut
    // there in place, as the host build's arguments live for the whole run.
    char* tail = reinterpret_cast<char*>(TAIL_LENGTH);
    const uint8_t length = uint8_t(tail[0]) > 126 ? 126 : uint8_t(tail[0]);
    char* text = tail + 1;
    text[length] = '\0';
    int argc = 0;
    argv[argc++] = program_name;
    for (char* p = text; *p && argc <= MAX_ARGS;) {
        while (blank(*p)) *p++ = '\0';
        if (!*p) break;
        argv[argc++] = p;
        while (*p && !blank(*p)) ++p;
    }
    argv[argc] = nullptr;
    app_load_image();
    app_main(argc, argv);
    pc::exit(0);
}
