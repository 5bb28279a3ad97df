#include "host/console/narrow_glyphs.h"

#include <cstdint>

namespace host {

namespace {

// The arms of each box-drawing character U+2500-U+257F, single, heavy or double alike, as its
// Unicode name gives them: 1 up, 2 down, 4 left, 8 right (0: a diagonal).
// clang-format off
constexpr uint8_t BOX_ARMS[128] = {
    12, 12,  3,  3, 12, 12,  3,  3, 12, 12,  3,  3, 10, 10, 10, 10,
     6,  6,  6,  6,  9,  9,  9,  9,  5,  5,  5,  5, 11, 11, 11, 11,
    11, 11, 11, 11,  7,  7,  7,  7,  7,  7,  7,  7, 14, 14, 14, 14,
    14, 14, 14, 14, 13, 13, 13, 13, 13, 13, 13, 13, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 12, 12,  3,  3,
    12,  3, 10, 10, 10,  6,  6,  6,  9,  9,  9,  5,  5,  5, 11, 11,
    11,  7,  7,  7, 14, 14, 14, 13, 13, 13, 15, 15, 15, 10,  6,  5,
     9,  0,  0,  0,  4,  1,  8,  2,  4,  1,  8,  2, 12,  3, 12,  3,
};
// clang-format on

NarrowGlyph box_glyph(uint8_t arms) {
    switch (arms) {
        case 10:
            return {'+', 'l'};  // down and right: the upper left corner
        case 6:
            return {'+', 'k'};
        case 9:
            return {'+', 'm'};
        case 5:
            return {'+', 'j'};
        case 11:
            return {'+', 't'};  // a tee with its arm to the right
        case 7:
            return {'+', 'u'};
        case 14:
            return {'+', 'w'};
        case 13:
            return {'+', 'v'};
        case 15:
            return {'+', 'n'};
        case 12:
        case 4:
        case 8:
            return {'-', 'q'};
        case 3:
        case 1:
        case 2:
            return {'|', 'x'};
        default:
            return {'/', 0};
    }
}

struct Look {
    char32_t glyph;
    NarrowGlyph narrow;
};

// Every other glyph of code page 437 and of the host's own texts, by its look.
// clang-format off
constexpr Look LOOKS[] = {
    // Blocks and shades (the meter's bars: full and from five eighths "#", three and four "=",
    // one and two, and the peak mark, "|").
    {0x2588, {'#', 0}}, {0x2589, {'#', 0}}, {0x258A, {'#', 0}}, {0x258B, {'#', 0}}, {0x258C, {'=', 0}},
    {0x258D, {'=', 0}}, {0x258E, {'|', 0}}, {0x258F, {'|', 0}}, {0x2580, {'"', 0}}, {0x2584, {'_', 0}},
    {0x2590, {'#', 0}}, {0x2591, {':', 'h'}}, {0x2592, {'%', 'a'}}, {0x2593, {'#', 'a'}}, {0x25A0, {'#', 0}},
    {0x25AC, {'-', 0}}, {0x00B7, {'.', 0}}, {0x2219, {'.', 0}}, {0x2022, {'*', 0}}, {0x00A0, {' ', 0}},
    // Arrows and shapes.
    {0x2190, {'<', 0}}, {0x2192, {'>', 0}}, {0x2191, {'^', 0}}, {0x2193, {'v', 0}}, {0x2194, {'-', 0}},
    {0x2195, {'|', 0}}, {0x21A8, {'|', 0}}, {0x25B2, {'^', 0}}, {0x25BA, {'>', 0}}, {0x25BC, {'v', 0}},
    {0x25C4, {'<', 0}}, {0x25CB, {'o', 0}}, {0x25D8, {'o', 0}}, {0x25D9, {'o', 0}}, {0x263A, {'@', 0}},
    {0x263B, {'@', 0}}, {0x2665, {'*', 0}}, {0x2666, {'*', 0}}, {0x2663, {'*', 0}}, {0x2660, {'*', 0}},
    {0x2642, {'*', 0}}, {0x2640, {'*', 0}}, {0x266A, {'*', 0}}, {0x266B, {'*', 0}}, {0x263C, {'*', 0}},
    {0x203C, {'!', 0}}, {0x00B6, {'P', 0}}, {0x00A7, {'S', 0}}, {0x221F, {'L', 0}}, {0x2302, {'^', 0}},
    // Letters.
    {0x00C7, {'C', 0}}, {0x00FC, {'u', 0}}, {0x00E9, {'e', 0}}, {0x00E2, {'a', 0}}, {0x00E4, {'a', 0}},
    {0x00E0, {'a', 0}}, {0x00E5, {'a', 0}}, {0x00E7, {'c', 0}}, {0x00EA, {'e', 0}}, {0x00EB, {'e', 0}},
    {0x00E8, {'e', 0}}, {0x00EF, {'i', 0}}, {0x00EE, {'i', 0}}, {0x00EC, {'i', 0}}, {0x00C4, {'A', 0}},
    {0x00C5, {'A', 0}}, {0x00C9, {'E', 0}}, {0x00E6, {'a', 0}}, {0x00C6, {'A', 0}}, {0x00F4, {'o', 0}},
    {0x00F6, {'o', 0}}, {0x00F2, {'o', 0}}, {0x00FB, {'u', 0}}, {0x00F9, {'u', 0}}, {0x00FF, {'y', 0}},
    {0x00D6, {'O', 0}}, {0x00DC, {'U', 0}}, {0x00E1, {'a', 0}}, {0x00ED, {'i', 0}}, {0x00F3, {'o', 0}},
    {0x00FA, {'u', 0}}, {0x00F1, {'n', 0}}, {0x00D1, {'N', 0}}, {0x00AA, {'a', 0}}, {0x00BA, {'o', 0}},
    {0x0192, {'f', 0}}, {0x03B1, {'a', 0}}, {0x00DF, {'B', 0}}, {0x0393, {'G', 0}}, {0x03C0, {'p', '{'}},
    {0x03A3, {'S', 0}}, {0x03C3, {'s', 0}}, {0x00B5, {'u', 0}}, {0x03C4, {'t', 0}}, {0x03A6, {'F', 0}},
    {0x0398, {'O', 0}}, {0x03A9, {'O', 0}}, {0x03B4, {'d', 0}}, {0x03C6, {'f', 0}}, {0x03B5, {'e', 0}},
    // Signs.
    {0x00A2, {'c', 0}}, {0x00A3, {'L', '}'}}, {0x00A5, {'Y', 0}}, {0x20A7, {'P', 0}}, {0x00BF, {'?', 0}},
    {0x2310, {'-', 0}}, {0x00AC, {'-', 0}}, {0x00BD, {'2', 0}}, {0x00BC, {'4', 0}}, {0x00A1, {'!', 0}},
    {0x00AB, {'<', 0}}, {0x00BB, {'>', 0}}, {0x221E, {'8', 0}}, {0x2229, {'n', 0}}, {0x2261, {'=', 0}},
    {0x00B1, {'+', 'g'}}, {0x2265, {'>', 'z'}}, {0x2264, {'<', 'y'}}, {0x2320, {'(', 0}}, {0x2321, {')', 0}},
    {0x00F7, {'/', 0}}, {0x2248, {'~', 0}}, {0x00B0, {'o', 'f'}}, {0x221A, {'v', 0}}, {0x207F, {'n', 0}},
    {0x00B2, {'2', 0}},
};
// clang-format on

}  // namespace

NarrowGlyph narrow_glyph(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return {char(c), 0};
    if (c >= 0x2500 && c < 0x2580) return box_glyph(BOX_ARMS[c - 0x2500]);
    for (const Look& look : LOOKS)
        if (look.glyph == c) return look.narrow;
    return {'?', 0};
}

}  // namespace host
