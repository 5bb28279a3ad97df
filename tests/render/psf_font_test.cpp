/*
 * Checks the reader of PC Screen Font files, versions 1 and 2, and the built-in VGA font. Instead
 * of using font files from disk, make_font builds each one in memory from a FontFile description,
 * with put_char encoding the characters of its Unicode map. One test reads complete fonts and
 * checks every glyph; another spoils one property at a time and expects the matching error. The
 * built-in font is compared with glyphs written out by hand.
 */
#include "render/psf_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/vga_font.h"

namespace {

using render::CP437_UNICODE;

// A font file made here: glyph g holds the rows of code 255 - g (each row the code itself), so
// that a reader trusting the glyph order gets every code wrong.
struct FontFile {
    // 1 or 2; it selects the header, the width of the map's marks and how put_char encodes a
    // character.
    int version = 1;
    // The version 1 header has no field for the width, so a width other than 8 is told to the
    // reader only in version 2.
    int height = 16, width = 8;
    bool with_map = true;
    int left_out = -1;     // a code whose character the map does not give
    int in_sequence = -1;  // a code whose character the map gives only inside a combining sequence
};

// Version 1 stores 16-bit little-endian values, version 2 UTF-8. U+2500 becomes 00 25 in the first
// and E2 94 80 in the second. There is no four-byte form, so c must be below 10000h.
void put_char(std::vector<unsigned char>& out, int version, char32_t c) {
    if (version == 1) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
        return;
    }
    if (c < 0x80) {
        out.push_back(uint8_t(c));
    } else if (c < 0x800) {
        out.push_back(uint8_t(0xC0 | (c >> 6)));
        out.push_back(uint8_t(0x80 | (c & 0x3F)));
    } else {
        out.push_back(uint8_t(0xE0 | (c >> 12)));
        out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
}

std::vector<unsigned char> make_font(const FontFile& f) {
    std::vector<unsigned char> out;
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    // A row takes whole bytes: 9 columns need (9 + 7) / 8 = 2, so a 16-row glyph has 32 bytes.
    const int glyph_bytes = f.height * ((f.width + 7) / 8);
    if (f.version == 1) {
        // Two magic bytes, the mode, whose bit 02h announces the Unicode map, and the height,
        // which is also the glyph size in bytes.
        out = {0x36, 0x04, uint8_t(f.with_map ? 0x02 : 0x00), uint8_t(f.height)};
    } else {
        out = {0x72, 0xB5, 0x4A, 0x86};
        // After the magic come seven little-endian fields: version 0, the header's size of 32, the
        // flag for a Unicode map, the glyph count, bytes per glyph, height and width.
        le32(0);
        le32(32);
        le32(f.with_map ? 1 : 0);
        le32(256);
        le32(uint32_t(glyph_bytes));
        le32(uint32_t(f.height));
        le32(uint32_t(f.width));
    }
    for (int g = 0; g < 256; ++g)
        for (int row = 0; row < glyph_bytes; ++row) out.push_back(uint8_t(255 - g));
    if (!f.with_map) return out;
    // Each glyph's map entry ends with this mark, FFFFh or the byte FFh. The mark below, FFFEh or
    // FEh, opens a combining sequence.
    const std::vector<unsigned char> end =
        f.version == 1 ? std::vector<unsigned char>{0xFF, 0xFF} : std::vector<unsigned char>{0xFF};
    const std::vector<unsigned char> sequence =
        f.version == 1 ? std::vector<unsigned char>{0xFE, 0xFF} : std::vector<unsigned char>{0xFE};
    // An entry is written even for the left-out code, holding just its end mark; without it the
    // later entries would shift to the wrong glyphs.
    for (int g = 0; g < 256; ++g) {
        const int code = 255 - g;
        const char32_t c = CP437_UNICODE[size_t(code)];
        if (code == f.in_sequence) {
            out.insert(out.end(), sequence.begin(), sequence.end());
            put_char(out, f.version, c);
            put_char(out, f.version, 0x0301);  // a combining accent after it
        } else if (code != f.left_out) {
            put_char(out, f.version, c);
        }
        out.insert(out.end(), end.begin(), end.end());
    }
    return out;
}

TEST(PsfFont, EachCodeTakesTheGlyphItsCharacterNamesInBothVersions) {
    for (int version : {1, 2}) {
        const std::vector<unsigned char> file = make_font({.version = version});
        const render::PsfReading r = render::read_psf_cp437(file.data(), file.size());
        ASSERT_EQ(r.error, nullptr) << "PSF " << version << ": " << r.error;
        for (int code = 0; code < 256; ++code) {
            // 00h and 20h are both the blank: they take the first glyph that names it, 20h's.
            const int expected = code == 0 ? 0x20 : code;
            for (int row = 0; row < 16; ++row)
                ASSERT_EQ(r.font.glyphs[size_t(code)][size_t(row)], expected)
                    << "PSF " << version << " code " << code;
        }
    }
}

TEST(PsfFont, RefusesWhatIsNotACompleteFontOf8x16) {
    struct Case {
        const char* what;
        FontFile file;
        size_t cut_to;  // 0: the whole file
        const char* error;
        int missing_code;
    };
    // The cut sizes are header plus content. 32 + 100 * 16 keeps 100 of the 256 glyphs. 4 + 256 *
    // 16 + 20 keeps all the glyphs and 20 bytes of the map, which is five entries of a character
    // and an end mark, two bytes each.
    const Case cases[] = {
        {"a code left out of the map",
         {.version = 2, .left_out = 0x41},
         0,
         "the font lacks a glyph of code page 437",
         0x41},
        {"a character only in a sequence",
         {.version = 1, .in_sequence = 0xC4},
         0,
         "the font lacks a glyph of code page 437",
         0xC4},
        {"no map", {.version = 1, .with_map = false}, 0, "the font has no Unicode map", -1},
        {"14 rows", {.version = 1, .height = 14}, 0, "not a font of 8x16 glyphs", -1},
        {"9 columns", {.version = 2, .width = 9}, 0, "not a font of 8x16 glyphs", -1},
        {"glyphs cut short", {.version = 2}, 32 + 100 * 16, "the font file is cut short", -1},
        {"map cut short", {.version = 1}, 4 + 256 * 16 + 20, "the font's Unicode map is cut short", -1},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> file = make_font(c.file);
        if (c.cut_to) file.resize(c.cut_to);
        const render::PsfReading r = render::read_psf_cp437(file.data(), file.size());
        ASSERT_NE(r.error, nullptr) << c.what;
        EXPECT_STREQ(r.error, c.error) << c.what;
        EXPECT_EQ(r.missing_code, c.missing_code) << c.what;
    }
    // Begins with neither version's magic bytes, and is long enough that its length is not the
    // reason for refusal.
    const unsigned char not_a_font[] = "BM not a font at all, but long enough to be read as one";
    EXPECT_STREQ(render::read_psf_cp437(not_a_font, sizeof not_a_font).error,
                 "not a PC Screen Font (PSF 1 or 2)");
}

TEST(VgaFont, TheBuiltInFontIsThePcRomFontInCodePageOrder) {
    struct Case {
        uint8_t code;
        std::array<uint8_t, 16> rows;
    };
    // Rows run from top to bottom with bit 7 on the left. The empty lists are 16 zero rows: codes
    // 00h and FFh are blank.
    const Case cases[] = {
        {'A', {0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
        {0x01, {0, 0, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0, 0, 0, 0}},  // ☺
        {0xB0,
         {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44}},
        {0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},  // ─
        {0xDB,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x00, {}},
        {0xFF, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render::vga_font().glyphs[c.code], c.rows) << "code " << int(c.code);
}

}  // namespace
