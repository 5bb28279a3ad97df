// A PC Screen Font (the Linux console's font files, PSF 1 and 2) read into a table of the 256 code
// page 437 glyphs, each looked up by its Unicode character in the font's own Unicode map: the file's
// glyph order is never trusted. Fonts 8 pixels wide and 16 high only, the VGA's text cell without
// its ninth column. A font that lacks one of the 256 characters is refused, naming the code.
// Plain constexpr code, so the table of the font built into srnd is made and checked by the
// compiler (vga_font.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "render/cp437.h"

namespace render {

constexpr int GLYPH_ROWS = 16;
// One glyph: a byte a row from the top, bit 7 the leftmost of its 8 columns.
using Glyph = std::array<uint8_t, GLYPH_ROWS>;

struct Cp437Font {
    std::array<Glyph, 256> glyphs{};
};

struct PsfReading {
    Cp437Font font;
    const char* error = nullptr;  // null when the font was read whole
    int missing_code = -1;        // the first code page 437 code without a glyph
};

namespace psf_detail {

constexpr uint32_t le16(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
constexpr uint32_t le32(const unsigned char* p) {
    return le16(p) | le16(p + 2) << 16;
}

// Gives glyph `glyph` to every code whose character is `c` (20h and 00h share the blank), unless
// an earlier glyph has it.
constexpr void assign(PsfReading& r, std::array<bool, 256>& found, const unsigned char* glyphs,
                      uint32_t glyph, char32_t c) {
    for (size_t code = 0; code < 256; ++code) {
        if (found[code] || CP437_UNICODE[code] != c) continue;
        found[code] = true;
        for (int row = 0; row < GLYPH_ROWS; ++row)
            r.font.glyphs[code][size_t(row)] = glyphs[glyph * GLYPH_ROWS + uint32_t(row)];
    }
}

// One UTF-8 character at `p` (at most `left` bytes); `length` is 0 when it is broken.
constexpr char32_t utf8_at(const unsigned char* p, size_t left, size_t& length) {
    const unsigned char lead = p[0];
    const size_t more = lead < 0x80             ? 0
                        : (lead & 0xE0) == 0xC0 ? 1
                        : (lead & 0xF0) == 0xE0 ? 2
                        : (lead & 0xF8) == 0xF0 ? 3
                                                : 9;
    length = 0;
    if (more == 9 || more >= left) return 0;
    char32_t c = more == 0 ? lead : more == 1 ? (lead & 0x1F) : more == 2 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t k = 1; k <= more; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[k] & 0x3F);
    }
    length = more + 1;
    return c;
}

}  // namespace psf_detail

constexpr PsfReading read_psf_cp437(const unsigned char* data, size_t size) {
    using namespace psf_detail;
    PsfReading r;
    std::array<bool, 256> found{};
    const bool psf1 = size >= 4 && data[0] == 0x36 && data[1] == 0x04;
    const bool psf2 = size >= 32 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86;
    if (!psf1 && !psf2) {
        r.error = "not a PC Screen Font (PSF 1 or 2)";
        return r;
    }
    uint32_t header = 0, count = 0, glyph_bytes = 0, width = 8, height = 0;
    bool has_map = false;
    if (psf1) {
        const uint8_t mode = data[2];
        header = 4;
        count = (mode & 0x01) ? 512 : 256;
        glyph_bytes = height = data[3];
        has_map = (mode & 0x06) != 0;
    } else {
        header = le32(data + 8);
        has_map = (le32(data + 12) & 0x01) != 0;
        count = le32(data + 16);
        glyph_bytes = le32(data + 20);
        height = le32(data + 24);
        width = le32(data + 28);
    }
    if (width != 8 || height != GLYPH_ROWS || glyph_bytes != GLYPH_ROWS) {
        r.error = "not a font of 8x16 glyphs";
        return r;
    }
    if (!has_map) {
        r.error = "the font has no Unicode map";
        return r;
    }
    if (header < (psf1 ? 4u : 32u) || count == 0 || count > 65536 || header > size ||
        size - header < size_t(count) * glyph_bytes) {
        r.error = "the font file is cut short";
        return r;
    }
    const unsigned char* glyphs = data + header;
    size_t at = header + size_t(count) * glyph_bytes;
    // Each glyph's entry: its characters, then (after a sequence mark) combining sequences that
    // this table does not use, then the end mark.
    for (uint32_t glyph = 0; glyph < count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (at >= size || (psf1 && size - at < 2)) {
                r.error = "the font's Unicode map is cut short";
                return r;
            }
            char32_t c = 0;
            if (psf1) {
                c = le16(data + at);
                at += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) {
                    in_sequence = true;
                    continue;
                }
            } else {
                if (data[at] == 0xFF) {
                    ++at;
                    break;
                }
                if (data[at] == 0xFE) {
                    ++at;
                    in_sequence = true;
                    continue;
                }
                size_t length = 0;
                c = utf8_at(data + at, size - at, length);
                if (length == 0) {
                    r.error = "the font's Unicode map is not UTF-8";
                    return r;
                }
                at += length;
            }
            if (!in_sequence) assign(r, found, glyphs, glyph, c);
        }
    }
    for (int code = 0; code < 256; ++code) {
        if (found[size_t(code)]) continue;
        r.error = "the font lacks a glyph of code page 437";
        r.missing_code = code;
        return r;
    }
    return r;
}

}  // namespace render
