// What the screen console draws in a locale without UTF-8 (LANG=C), where the terminal is taken to
// show ASCII only: each glyph of code page 437 and of the meter as an ASCII character, or as the
// terminal's own line drawing (curses' alternate character set, named by its VT100 letter: "l" the
// upper left corner, "q" a horizontal line), which curses turns into ASCII itself on a terminal
// that has none.
#pragma once

namespace host {

struct NarrowGlyph {
    char ascii;  // printable ASCII
    char acs;    // the line-drawing letter (curses' NCURSES_ACS), or 0 to draw `ascii`
};

// A printable ASCII character is itself; any other glyph its nearest look in ASCII ("?" when none).
NarrowGlyph narrow_glyph(char32_t c);

}  // namespace host
