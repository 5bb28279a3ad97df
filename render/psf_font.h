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

// What a PSF 1 or 2 header says.
struct PsfHeader {
    bool psf1 = false;
    uint32_t header = 0, count = 0, glyph_bytes = 0, width = 8, height = 0;
    bool has_map = false;
};

// The header at `data`; null, or why the file is no font this table can be made from.
constexpr const char* read_header(const unsigned char* data, size_t size, PsfHeader& h) {
    const bool psf1 = size >= 4 && data[0] == 0x36 && data[1] == 0x04;
    const bool psf2 = size >= 32 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86;
    if (!psf1 && !psf2) return "not a PC Screen Font (PSF 1 or 2)";
    h.psf1 = psf1;
    if (psf1) {
        const uint8_t mode = data[2];
        h.header = 4;
        h.count = (mode & 0x01) ? 512 : 256;
        h.glyph_bytes = h.height = data[3];
        h.has_map = (mode & 0x06) != 0;
    } else {
        h.header = le32(data + 8);
        h.has_map = (le32(data + 12) & 0x01) != 0;
        h.count = le32(data + 16);
        h.glyph_bytes = le32(data + 20);
        h.height = le32(data + 24);
        h.width = le32(data + 28);
    }
    if (h.width != 8 || h.height != GLYPH_ROWS || h.glyph_bytes != GLYPH_ROWS)
        return "not a font of 8x16 glyphs";
    if (!h.has_map) return "the font has no Unicode map";
    if (h.header < (psf1 ? 4u : 32u) || h.count == 0 || h.count > 65536 || h.header > size ||
        size - h.header < size_t(h.count) * h.glyph_bytes)
        return "the font file is cut short";
    return nullptr;
}

// One item of a glyph's entry in the Unicode map.
enum class MapItem { Character, SequenceMark, EndMark, CutShort, NotUtf8 };

// The item at `at` (a character into `c`), and `at` past it.
constexpr MapItem next_map_item(const unsigned char* data, size_t size, bool psf1, size_t& at, char32_t& c) {
    if (at >= size || (psf1 && size - at < 2)) return MapItem::CutShort;
    if (psf1) {
        c = le16(data + at);
        at += 2;
        return c == 0xFFFF ? MapItem::EndMark : c == 0xFFFE ? MapItem::SequenceMark : MapItem::Character;
    }
    if (data[at] == 0xFF || data[at] == 0xFE) {
        const bool end = data[at] == 0xFF;
        ++at;
        return end ? MapItem::EndMark : MapItem::SequenceMark;
    }
    size_t length = 0;
    c = utf8_at(data + at, size - at, length);
    if (length == 0) return MapItem::NotUtf8;
    at += length;
    return MapItem::Character;
}

// Each glyph's entry in the map: its characters, then (after a sequence mark) combining sequences
// that this table does not use, then the end mark. Null, or what is wrong with the map.
constexpr const char* read_map(const unsigned char* data, size_t size, const PsfHeader& h, PsfReading& r,
                               std::array<bool, 256>& found) {
    const unsigned char* glyphs = data + h.header;
    size_t at = h.header + size_t(h.count) * h.glyph_bytes;
    for (uint32_t glyph = 0; glyph < h.count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            char32_t c = 0;
            const MapItem item = next_map_item(data, size, h.psf1, at, c);
            if (item == MapItem::EndMark) break;
            if (item == MapItem::CutShort) return "the font's Unicode map is cut short";
            if (item == MapItem::NotUtf8) return "the font's Unicode map is not UTF-8";
            if (item == MapItem::SequenceMark)
                in_sequence = true;
            else if (!in_sequence)
                assign(r, found, glyphs, glyph, c);
        }
    }
    return nullptr;
}

}  // namespace psf_detail

constexpr PsfReading read_psf_cp437(const unsigned char* data, size_t size) {
    using namespace psf_detail;
    PsfReading r;
    PsfHeader header;
    std::array<bool, 256> found{};
    r.error = read_header(data, size, header);
    if (!r.error) r.error = read_map(data, size, header, r, found);
    if (r.error) return r;
    for (int code = 0; code < 256; ++code) {
        if (found[size_t(code)]) continue;
        r.error = "the font lacks a glyph of code page 437";
        r.missing_code = code;
        return r;
    }
    return r;
}

}  // namespace render
