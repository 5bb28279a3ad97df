/*
 * Maps code page 437 to Unicode and back through the renderer's table, and spells code points as
 * UTF-8.
 */
#include "host/console/cp437.h"

#include "render/cp437.h"

namespace host {

char32_t cp437_to_unicode(uint8_t code) {
    return render::CP437_UNICODE[code];
}

std::optional<uint8_t> unicode_to_cp437(char32_t c) {
    const int code = render::cp437_code_of(c);
    // Tested before the cast, which would turn -1 into FFh, a valid code.
    if (code < 0) return std::nullopt;
    return uint8_t(code);
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The top 4 bits, then 6 and 6: the left arrow, U+2190, becomes E2 86 90.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string cp437_glyph_utf8(uint8_t code) {
    std::string s;
    append_utf8(s, cp437_to_unicode(code));
    return s;
}

}  // namespace host
