// DRVCHK.COM: the resident driver's check (tests/support/driver_check.cpp) as a DOS program, for
// --exec, built as SRND.COM is. Its command tail: the card's base port in hex (388 if none), then
// what to overwrite in the driver's memory before the check, as a program could:
//   /R  a RETF over entry 0's code      /I  an IRET over the multiplex handler's code
//   /T  entry 0's far pointer in the driver's table set to 0000:0000
#include "driver/driver.h"
#include "pc/pc.h"
#include "support/driver_check.h"

namespace {

// The words of the command tail, cut in place in the PSP.
int split_tail(char* words[], int most) {
    char* tail = reinterpret_cast<char*>(0x80);
    const uint8_t length = uint8_t(tail[0]) > 126 ? 126 : uint8_t(tail[0]);
    char* p = tail + 1;
    p[length] = '\0';
    int n = 0;
    while (*p && n < most) {
        while (*p == ' ') *p++ = '\0';
        if (!*p) break;
        words[n++] = p;
        while (*p && *p != ' ') ++p;
    }
    return n;
}

uint16_t hex(const char* s) {
    uint16_t v = 0;
    for (; *s; ++s) v = uint16_t(v * 16 + (*s <= '9' ? *s - '0' : (*s | 0x20) - 'a' + 10));
    return v;
}

pc::FarPtr multiplex_handler() {
    pc::Regs r;
    r.ax = 0x352F;
    pc::int86(0x21, r);
    return pc::far_ptr(r.es, r.bx);
}

pc::FarPtr entry_table() {
    pc::Regs r;
    r.ax = DRV_FN_TABLE;
    pc::int86(0x2F, r);
    return pc::far_ptr(r.dx, r.bx);
}

void overwrite(char what) {
    const pc::FarPtr table = entry_table();
    const pc::FarPtr entry0 =
        pc::far_ptr(pc::peekw(pc::far_ptr(table.seg, uint16_t(table.off + 2))), pc::peekw(table));
    if (what == 'R') pc::pokeb(entry0, 0xCB);
    if (what == 'I') pc::pokeb(multiplex_handler(), 0xCF);
    if (what == 'T') {
        pc::pokew(table, 0);
        pc::pokew(pc::far_ptr(table.seg, uint16_t(table.off + 2)), 0);
    }
}

}  // namespace

extern "C" [[noreturn]] void pc16_main() {
    char* words[4];
    const int n = split_tail(words, 4);
    const uint16_t base = n > 0 && words[0][0] != '/' ? hex(words[0]) : 0x388;
    for (int i = 0; i < n; ++i)
        if (words[i][0] == '/') overwrite(char(words[i][1] & ~0x20));
    driver_check(uint16_t(base ^ 0x388));
    pc::exit(0);
}
