// The screen console's glyphs for a terminal that shows ASCII only (LANG=C).
#include "host/console/narrow_glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "render/cp437.h"

namespace {

TEST(NarrowGlyphs, EveryGlyphOfTheScreenAndTheMeterHasAnAsciiLook) {
    // Every code page 437 glyph: printable ASCII, a look of its own but for "?" itself.
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = render::CP437_UNICODE[size_t(code)];
        const host::NarrowGlyph n = host::narrow_glyph(glyph);
        EXPECT_TRUE(n.ascii >= 0x20 && n.ascii < 0x7F) << "code " << code;
        if (glyph < 0x7F) {
            EXPECT_EQ(n.ascii, char(glyph)) << "ASCII is itself";
            EXPECT_EQ(n.acs, 0);
        } else if (glyph != U'\u00BF') {  // the inverted question mark is one
            EXPECT_NE(n.ascii, '?') << "code " << code << " has no look";
        }
    }
    struct Case {
        char32_t glyph;
        char ascii, acs;
    } cases[] = {
        {U'┌', '+', 'l'},
        {U'╔', '+', 'l'},
        {U'╒', '+', 'l'},
        {U'┐', '+', 'k'},
        {U'╗', '+', 'k'},
        {U'└', '+', 'm'},
        {U'╚', '+', 'm'},
        {U'┘', '+', 'j'},
        {U'╝', '+', 'j'},
        {U'├', '+', 't'},
        {U'╟', '+', 't'},
        {U'┤', '+', 'u'},
        {U'╡', '+', 'u'},
        {U'┬', '+', 'w'},
        {U'╦', '+', 'w'},
        {U'┴', '+', 'v'},
        {U'╩', '+', 'v'},
        {U'┼', '+', 'n'},
        {U'╬', '+', 'n'},
        {U'╪', '+', 'n'},
        {U'─', '-', 'q'},
        {U'═', '-', 'q'},
        {U'│', '|', 'x'},
        {U'║', '|', 'x'},
        // The meter: a bar, its eighths, the peak mark and the empty cells; the host line's dot.
        {U'█', '#', 0},
        {U'▉', '#', 0},
        {U'▋', '#', 0},
        {U'▌', '=', 0},
        {U'▍', '=', 0},
        {U'▎', '|', 0},
        {U'▏', '|', 0},
        {U'·', '.', 0},
        {U'░', ':', 'h'},
        {U'▒', '%', 'a'},
        {U'é', 'e', 0},
        {U'±', '+', 'g'},
        {U'°', 'o', 'f'},
        {U'→', '>', 0},
        {U'▼', 'v', 0},
        {U'€', '?', 0},  // no look of its own
    };
    for (const Case& c : cases) {
        const host::NarrowGlyph n = host::narrow_glyph(c.glyph);
        EXPECT_EQ(n.ascii, c.ascii) << "U+" << std::hex << uint32_t(c.glyph);
        EXPECT_EQ(n.acs, c.acs) << "U+" << std::hex << uint32_t(c.glyph);
    }
}

}  // namespace
