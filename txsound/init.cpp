// TXSOUND.SYS's start, run once by DOS's INIT request and then given back with the rest of the
// code after the break address: the CONFIG.SYS line's options, the entry table, INT 2Fh taken.
//
// The line, after DEVICE=: the driver's file name, then options, each a slash, a letter and a value:
//   /B:388    the card's base port (hex; 388, 384, 38C or 288 on the card's jumpers)
//   /D:5      the card's DMA channel, /I:7 its IRQ line (decimal), as BC04h reports them
//   /V:1.03   the version BC01h reports
//   /E:10     how many entries the table hands out (0-10; an older driver has 4)
//   /S:N      keep the RegisterShadow to itself (BC02h unknown); /S:Y offers it, the default
// An option it does not know, or a bad value, is reported and passed over.
#include "txsound/driver.h"

#define INIT_CODE [[gnu::section(".txsound_init")]]

namespace {

using txsound::config;

// The INIT request's fields (offsets in the request header).
constexpr uint16_t REQUEST_STATUS = 3;
constexpr uint16_t REQUEST_UNITS = 13;
constexpr uint16_t REQUEST_BREAK = 14;  // out: the first byte DOS may take back (far)
constexpr uint16_t REQUEST_LINE = 18;   // in: the CONFIG.SYS line after DEVICE= (far)
constexpr uint16_t STATUS_DONE = 0x0100;
constexpr uint16_t LINE_BYTES = 128;

// The line, copied from DOS's memory up to its end (CR, LF or 0); what follows is read near.
struct Line {
    char text[LINE_BYTES + 1];
    uint16_t i = 0;
    INIT_CODE char peek() const { return text[i]; }
    INIT_CODE char next() { return text[i] ? text[i++] : '\0'; }
    INIT_CODE bool at_word_end() const { return text[i] == '\0' || text[i] == ' ' || text[i] == '\t'; }
};

INIT_CODE void copy_line(pc::FarPtr at, Line& line) {
    uint16_t n = 0;
    for (; n < LINE_BYTES; ++n) {
        const char c = char(pc::peekb(pc::far_ptr(at.seg, uint16_t(at.off + n))));
        if (c == '\0' || c == '\r' || c == '\n') break;
        line.text[n] = c;
    }
    line.text[n] = '\0';
}

INIT_CODE int digit_value(char c, uint16_t base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    return v < int(base) ? v : -1;
}

// A number up to the end of the word; false when the word is not one, or exceeds `most`.
INIT_CODE bool read_number(Line& line, uint16_t base, uint16_t most, uint16_t& out) {
    uint32_t value = 0;
    int digits = 0;
    for (; !line.at_word_end(); ++digits) {
        const int d = digit_value(line.next(), base);
        if (d < 0) return false;
        value = value * base + uint32_t(d);
        if (value > most) return false;
    }
    out = uint16_t(value);
    return digits > 0;
}

// "1.03" or "12.34" as the ASCII digit word BC01h answers with ("0103": 30313033h).
INIT_CODE bool read_version(Line& line, uint32_t& out) {
    char text[5];
    int n = 0;
    while (!line.at_word_end() && n < 5) text[n++] = line.next();
    if (!line.at_word_end() || n < 4 || text[n - 3] != '.') return false;
    const char digits[4] = {n == 5 ? text[0] : '0', text[n - 4], text[n - 2], text[n - 1]};
    uint32_t packed = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        packed = (packed << 8) | uint8_t(c);
    }
    out = packed;
    return true;
}

INIT_CODE bool read_option(Line& line) {
    if (line.next() != '/') return false;
    const char letter = char(line.next() & ~0x20);
    if (line.next() != ':') return false;
    uint16_t n = 0;
    switch (letter) {
        case 'B':
            if (!read_number(line, 16, 0xFFFF, n)) return false;
            config.card_base = n;
            return true;
        case 'D':
            if (!read_number(line, 10, 7, n)) return false;
            config.dma_channel = uint8_t(n);
            return true;
        case 'I':
            if (!read_number(line, 10, 15, n)) return false;
            config.irq = uint8_t(n);
            return true;
        case 'E':
            if (!read_number(line, 10, txsound::MAX_ENTRIES, n)) return false;
            config.entry_count = n;
            return true;
        case 'V':
            return read_version(line, config.version);
        case 'S': {
            const char answer = char(line.next() & ~0x20);
            if ((answer != 'Y' && answer != 'N') || !line.at_word_end()) return false;
            config.offers_shadow = answer == 'Y';
            return true;
        }
        default:
            return false;
    }
}

INIT_CODE void say(const char* text) {
    asm volatile("int $0x21" : : "a"(uint16_t(0x0900)), "d"(text) : "memory", "cc");
}

INIT_CODE void read_line(pc::FarPtr at) {
    Line line;
    copy_line(at, line);
    while (!line.at_word_end()) line.next();  // the driver's own file name
    for (;;) {
        while (line.peek() == ' ' || line.peek() == '\t') line.next();
        if (!line.peek()) return;
        if (!read_option(line)) {
            say("TXSOUND.SYS: an option it does not know was passed over\r\n$");
            while (!line.at_word_end()) line.next();
        }
    }
}

INIT_CODE pc::FarPtr dos_vector(uint8_t n) {
    uint16_t off, seg;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
                 : "=b"(off), "=r"(seg)
                 : "a"(uint16_t(0x3500 | n))
                 : "memory", "cc");
    return pc::far_ptr(seg, off);
}

// DS is the driver's own segment here, as DOS's 25h wants it for DS:DX.
INIT_CODE void dos_set_vector(uint8_t n, void (*handler)()) {
    asm volatile("int $0x21"
                 :
                 : "a"(uint16_t(0x2500 | n)), "d"(uint16_t(reinterpret_cast<uintptr_t>(handler)))
                 : "memory", "cc");
}

INIT_CODE pc::FarPtr field(pc::FarPtr request, uint16_t offset) {
    return pc::far_ptr(request.seg, uint16_t(request.off + offset));
}

}  // namespace

namespace txsound {

INIT_CODE void init(pc::FarPtr request) {
    read_line(
        pc::far_ptr(pc::peekw(field(request, REQUEST_LINE + 2)), pc::peekw(field(request, REQUEST_LINE))));
    const uint16_t cs = own_segment();
    for (int i = 0; i < MAX_ENTRIES; ++i)
        txsound_table[i] =
            i < config.entry_count ? pc::far_ptr(cs, uint16_t(SLOTS + i * SLOT_BYTES)) : pc::FarPtr{};
    txsound_previous_multiplex = dos_vector(0x2F);
    dos_set_vector(0x2F, txsound_multiplex_handler);
    pc::pokeb(field(request, REQUEST_UNITS), 0);
    pc::pokew(field(request, REQUEST_BREAK), uint16_t(reinterpret_cast<uintptr_t>(TXSOUND_RESIDENT_END)));
    pc::pokew(field(request, REQUEST_BREAK + 2), cs);
    pc::pokew(field(request, REQUEST_STATUS), STATUS_DONE);
}

}  // namespace txsound
