/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions, and its UTF-8
 * form. A table pins selected glyphs, then a sweep over the codes shows that the mapping is one to
 * one and can be undone.
 */
#include "host/console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437, GlyphsOfTheDemoAndTheControlCodes) {
    struct Case {
        uint8_t code;
        char32_t glyph;
    };
    const Case cases[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'}, {0x11, U'\u25C4'},
        {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x1B, U'\u2190'}, {0x41, U'A'},      {0x7E, U'~'},
        {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'}, {0xB5, U'\u2561'},
        {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC6, U'\u255E'}, {0xCD, U'\u2550'}, {0xD9, U'\u2518'},
        {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) EXPECT_EQ(host::cp437_to_unicode(c.code), c.glyph) << "code " << int(c.code);
}

TEST(Cp437, EveryCodeHasItsOwnGlyphAndMapsBack) {
    std::set<char32_t> seen;
    // Starts at 1 because 00h shares the blank with 20h and would count as a repeat.
    for (int code = 1; code < 256; ++code) {
        const char32_t g = host::cp437_to_unicode(uint8_t(code));
        EXPECT_TRUE(g >= 0x20 && g != 0x7F && !(g >= 0x80 && g < 0xA0)) << "code " << code << " is a control";
        EXPECT_TRUE(seen.insert(g).second) << "code " << code << " repeats a glyph";
        EXPECT_EQ(host::unicode_to_cp437(g), uint8_t(code));
    }
    EXPECT_EQ(host::unicode_to_cp437(U' '), 0x20);  // the blank is 20h, not the blank-looking 00h
    // The euro sign is not in the code page, so the lookup comes back empty.
    EXPECT_FALSE(host::unicode_to_cp437(U'\u20AC').has_value());
}

TEST(Cp437, Utf8Encoding) {
    EXPECT_EQ(host::cp437_glyph_utf8(0x41), "A");
    EXPECT_EQ(host::cp437_glyph_utf8(0x82), "\xC3\xA9");      // é
    EXPECT_EQ(host::cp437_glyph_utf8(0xC4), "\xE2\x94\x80");  // ─
    std::string s;
    // Four bytes are needed above U+FFFF, a length the two- and three-byte glyphs above do not
    // reach.
    host::append_utf8(s, U'\U0001F600');
    EXPECT_EQ(s, "\xF0\x9F\x98\x80");
}

}  // namespace
