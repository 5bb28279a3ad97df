/*
 * Checks the drawing of a VGA text screen, from one cell up to the scaled copy of the finished
 * picture. Single cells are turned into character art and compared with drawings in the source,
 * which covers attributes, blinking, the cursor and the ninth column. TextScreenPainter is then
 * taken through a chain of changes, where both the rectangles it reports and the resulting picture
 * are checked, the picture against draw_text_screen. The palette, the blink timing and the scaling
 * into a target's pixel order have tests of their own.
 */
#include "render/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using render::BlinkPhase;
using render::CELL_HEIGHT;
using render::CELL_WIDTH;
using render::Image;
using render::Pixel;
using render::VGA_COLOURS;

// A cell as 16 rows of 9 columns: '#' the foreground colour, '.' the background.
using Art = std::vector<std::string>;

// A pixel in neither colour becomes '?', so a wrong colour or a cell drawn off its place shows in
// the art of a failed comparison.
Art art_of(const Image& image, int x, int y, Pixel fg, Pixel bg) {
    Art art;
    for (int row = 0; row < CELL_HEIGHT; ++row) {
        std::string line;
        for (int col = 0; col < CELL_WIDTH; ++col) {
            const Pixel p = image.at(x + col, y + row);
            line += p == fg ? '#' : p == bg ? '.' : '?';
        }
        art.push_back(line);
    }
    return art;
}

// Defined ahead of the art built from it, since objects in one file are initialised in the order
// they are written.
const Art BLANK(16, ".........");
// Takes the art by value, so the caller's copy stays as it was. Both `first` and `last` are
// included, and a filled row covers all nine columns.
Art with_rows(Art art, int first, int last) {
    for (int r = first; r <= last; ++r) art[size_t(r)] = "#########";
    return art;
}

const Art LETTER_A = {
    ".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..", "##...##..", "#######..",
    "##...##..", "##...##..", "##...##..", "##...##..", ".........", ".........", ".........", ".........",
};
// ▓ (B2h, below the line characters): its eighth column is lit on some rows, the ninth stays dark.
const Art DARK_SHADE = {
    "##.###.#.", ".###.###.", "##.###.#.", ".###.###.", "##.###.#.", ".###.###.", "##.###.#.", ".###.###.",
    "##.###.#.", ".###.###.", "##.###.#.", ".###.###.", "##.###.#.", ".###.###.", "##.###.#.", ".###.###.",
};
// ─ (C4h) and █ (DBh), line characters: the ninth column repeats the eighth, so lines join.
const Art HORIZONTAL_LINE = with_rows(BLANK, 7, 7);
const Art FULL_BLOCK = with_rows(BLANK, 0, 15);

TEST(TextScreen, CellsAsTheVgaDrawsThem) {
    struct Case {
        const char* what;
        uint8_t character, attribute;
        BlinkPhase phase;
        bool blink_attribute;
        uint16_t cursor_shape;  // 0xFFFF: no cursor in this cell
        int fg, bg;             // palette indices the art's '#' and '.' stand for
        Art art;
    };
    // The members are the cursor's phase, then the text's; each is true in the half where it
    // shows.
    const BlinkPhase ON{true, true}, TEXT_OFF{true, false}, CURSOR_OFF{false, true};
    const Case cases[] = {
        {"a letter, light grey on black", 'A', 0x07, ON, true, 0xFFFF, 7, 0, LETTER_A},
        {"yellow on blue", 'A', 0x1E, ON, true, 0xFFFF, 14, 1, LETTER_A},
        {"brown is dark yellow with half its green", 'A', 0x06, ON, true, 0xFFFF, 6, 0, LETTER_A},
        {"a shade keeps its ninth column dark", 0xB2, 0x07, ON, true, 0xFFFF, 7, 0, DARK_SHADE},
        {"a line character's ninth column", 0xC4, 0x07, ON, true, 0xFFFF, 7, 0, HORIZONTAL_LINE},
        {"a block fills the ninth column", 0xDB, 0x4F, ON, true, 0xFFFF, 15, 4, FULL_BLOCK},
        {"blinking, in its shown half", 'A', 0x9F, ON, true, 0xFFFF, 15, 1, LETTER_A},
        {"blinking, in its hidden half", 'A', 0x9F, TEXT_OFF, true, 0xFFFF, 15, 1, BLANK},
        {"bit 7 as the bright background", 'A', 0x9F, TEXT_OFF, false, 0xFFFF, 15, 9, LETTER_A},
        {"the BIOS's underline cursor", ' ', 0x0E, ON, true, 0x0607, 14, 0, with_rows(BLANK, 13, 14)},
        {"the cursor in its dark half", ' ', 0x0E, CURSOR_OFF, true, 0x0607, 14, 0, BLANK},
        {"a block cursor over a letter", 'A', 0x07, ON, true, 0x0007, 7, 0, FULL_BLOCK},
        {"a half-block cursor", ' ', 0x07, ON, true, 0x0407, 7, 0, with_rows(BLANK, 8, 15)},
        {"a shape in the VGA's own lines", ' ', 0x07, ON, true, 0x0E0F, 7, 0, with_rows(BLANK, 14, 15)},
        {"bit 5 of the start hides the cursor", ' ', 0x07, ON, true, 0x2607, 7, 0, BLANK},
        {"a start below the end hides it", ' ', 0x07, ON, true, 0x0706, 7, 0, BLANK},
        {"the cursor over a blinking letter in its hidden half", 'A', 0x8A, TEXT_OFF, true, 0x0607, 10, 0,
         with_rows(BLANK, 13, 14)},
    };
    for (const Case& c : cases) {
        // One pixel of margin on each side, in a colour that is not in the palette, so that
        // drawing beyond the cell can be seen.
        Image image(CELL_WIDTH + 2, CELL_HEIGHT + 2, render::rgb(1, 2, 3));
        const render::CursorLines cursor =
            c.cursor_shape == 0xFFFF ? render::CursorLines{} : render::cursor_lines(c.cursor_shape);
        render::draw_cell(image, 1, 1, c.character, c.attribute, c.phase, c.blink_attribute, cursor);
        EXPECT_EQ(art_of(image, 1, 1, VGA_COLOURS[size_t(c.fg)], VGA_COLOURS[size_t(c.bg)]), c.art) << c.what;
        // Nothing beside the cell.
        EXPECT_EQ(image.at(0, 0), render::rgb(1, 2, 3)) << c.what;
        EXPECT_EQ(image.at(CELL_WIDTH + 1, CELL_HEIGHT + 1), render::rgb(1, 2, 3)) << c.what;
    }
}

TEST(TextScreen, TheSixteenColoursOfTheVgaPalette) {
    // Written as RRGGBB. Entry 6 has 55h of green where the pattern of the others would give AAh,
    // which makes it brown.
    const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        const render::Rgb c = render::rgb_of(VGA_COLOURS[size_t(i)]);
        EXPECT_EQ(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b, expected[i]) << "colour " << i;
    }
    // The bytes in memory are red, green, blue, alpha.
    const Pixel red = render::rgb(0xFF, 0x10, 0x20);
    // Read byte by byte, so the order in memory is checked whatever the machine's byte order.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&red);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{0xFF, 0x10, 0x20, 0xFF}));
}

TEST(TextScreen, BlinkPhasesFollowTheVgaFrameCounter) {
    struct Case {
        int64_t frame;
        bool cursor_on, text_on;
    };
    // The cursor changes every 8 frames and the text every 16. Frame 24 is in the cursor's fourth
    // group of 8 and the text's second of 16, so both are off; at 32 both are on again.
    const Case cases[] = {{0, true, true},   {7, true, true},    {8, false, true},   {15, false, true},
                          {16, true, false}, {24, false, false}, {31, false, false}, {32, true, true}};
    for (const Case& c : cases) {
        const BlinkPhase p =
            render::blink_phase_at(c.frame * render::VGA_FRAME_NS + render::VGA_FRAME_NS / 2);
        EXPECT_EQ(p.cursor_on, c.cursor_on) << "frame " << c.frame;
        EXPECT_EQ(p.text_on, c.text_on) << "frame " << c.frame;
    }
    // About 4.4 and 2.2 blinks a second.
    EXPECT_EQ(render::blink_phase_at(120'000'000).cursor_on, false);
    // At about 70 frames a second, 120 ms falls just after frame 8, where the cursor goes off, and
    // 460 ms just after frame 32, where the text comes back.
    EXPECT_EQ(render::blink_phase_at(460'000'000).text_on, true);
}

// A screen in the layout of VGA text memory, two bytes a cell, character then attribute. view()
// hands out a pointer into `cells`, so the Screen must outlive the view.
struct Screen {
    std::vector<uint8_t> cells = std::vector<uint8_t>(2 * render::TEXT_COLS * render::TEXT_ROWS);
    render::TextScreen view() { return {cells.data(), cursor_row, cursor_col, shape, true}; }
    void put(int row, int col, uint8_t ch, uint8_t attr) {
        // With 80 columns, row 3, column 10 is cell 250: its character is at byte 500 and its
        // attribute at 501.
        cells[size_t(2 * (row * render::TEXT_COLS + col))] = ch;
        cells[size_t(2 * (row * render::TEXT_COLS + col) + 1)] = attr;
    }
    int cursor_row = 0, cursor_col = 0;
    uint16_t shape = 0x0607;
};

TEST(TextScreen, ThePainterRedrawsWhatChangedAndMatchesAWholeDrawing) {
    // One change and the rectangles the painter should report for it. The changes add up, as each
    // step works on the screen and phase the earlier ones left.
    struct Step {
        const char* what;
        void (*change)(Screen&, BlinkPhase&);
        std::vector<render::Rect> rects;
    };
    constexpr int W = CELL_WIDTH, H = CELL_HEIGHT;
    // A changed row gives one rectangle from its first changed cell to its last, so letters in
    // columns 10 and 12 give one 3 cells wide. Moving the cursor touches the cell it left and the
    // one it enters. A new shape repaints its cell even though the step before left the cursor in
    // its dark half. When the text phase turns, just the cell with attribute bit 7 set is redrawn.
    const Step steps[] = {
        {"nothing new", [](Screen&, BlinkPhase&) {}, {}},
        {"two letters on a row",
         [](Screen& s, BlinkPhase&) { s.put(3, 10, 'x', 0x07), s.put(3, 12, 'y', 0x1E); },
         {{10 * W, 3 * H, 3 * W, H}}},
        {"an attribute alone",
         [](Screen& s, BlinkPhase&) { s.put(3, 12, 'y', 0x2E); },
         {{12 * W, 3 * H, W, H}}},
        {"the cursor moves",
         [](Screen& s, BlinkPhase&) { s.cursor_row = 5, s.cursor_col = 7; },
         {{0, 0, W, H}, {7 * W, 5 * H, W, H}}},
        {"the cursor's phase turns",
         [](Screen&, BlinkPhase& p) { p.cursor_on = false; },
         {{7 * W, 5 * H, W, H}}},
        {"its shape changes", [](Screen& s, BlinkPhase&) { s.shape = 0x0007; }, {{7 * W, 5 * H, W, H}}},
        {"a blinking cell, then the text phase turns",
         [](Screen& s, BlinkPhase&) { s.put(20, 79, 'B', 0x8C); },
         {{79 * W, 20 * H, W, H}}},
        {"the text phase turns", [](Screen&, BlinkPhase& p) { p.text_on = false; }, {{79 * W, 20 * H, W, H}}},
    };
    Screen screen;
    for (int i = 0; i < render::TEXT_COLS * render::TEXT_ROWS; ++i) screen.put(i / 80, i % 80, ' ', 0x07);
    BlinkPhase phase;
    render::TextScreenPainter painter;
    Image painted(render::SCREEN_WIDTH, render::SCREEN_HEIGHT);
    // A painter with nothing remembered redraws everything, one rectangle for each row.
    EXPECT_EQ(painter.paint(painted, 0, 0, screen.view(), phase).size(), size_t(render::TEXT_ROWS))
        << "the first paint";
    for (const Step& step : steps) {
        step.change(screen, phase);
        EXPECT_EQ(painter.paint(painted, 0, 0, screen.view(), phase), step.rects) << step.what;
        // The rectangles show that no more than needed was redrawn; the comparison with a fresh
        // drawing shows that nothing was missed.
        Image whole(render::SCREEN_WIDTH, render::SCREEN_HEIGHT);
        render::draw_text_screen(whole, 0, 0, screen.view(), phase);
        EXPECT_TRUE(painted.pixels == whole.pixels)
            << step.what << ": the painted screen differs from a whole drawing";
    }
    // The screen has not changed since the last step, so without forget() this paint would report
    // no rectangles.
    painter.forget();
    EXPECT_EQ(painter.paint(painted, 0, 0, screen.view(), phase).size(), size_t(render::TEXT_ROWS))
        << "after forget";
}

TEST(TextScreen, ScaledByWholeNumbersIntoEitherPixelOrder) {
    Image source(3, 2);
    source.pixels = {render::rgb(1, 2, 3),    render::rgb(4, 5, 6),    render::rgb(7, 8, 9),
                     render::rgb(10, 11, 12), render::rgb(13, 14, 15), render::rgb(16, 17, 18)};
    std::vector<uint32_t> target(8 * 5, 0);
    const render::Target t{target.data(), 8, 8, 5, render::PixelOrder::Xrgb};
    // The right two columns of the source, twice as large, at (1, 1): cut at the target's edge.
    const render::Rect written = render::scale_rect(source, {1, 0, 2, 2}, 2, t, 1, 1);
    EXPECT_EQ(written, (render::Rect{3, 1, 4, 4}));
    EXPECT_EQ(target[1 * 8 + 3], 0xFF040506u);
    EXPECT_EQ(target[2 * 8 + 4], 0xFF040506u);
    EXPECT_EQ(target[1 * 8 + 5], 0xFF070809u);
    // Target (6, 4) goes back to source column (6 - 1) / 2 = 2 and row (4 - 1) / 2 = 1, the pixel
    // 16, 17, 18, or 10h, 11h, 12h. The top byte is written as FFh.
    EXPECT_EQ(target[4 * 8 + 6], 0xFF101112u);
    EXPECT_EQ(target[1 * 8 + 2], 0u) << "left of the rectangle";
    EXPECT_EQ(target[1 * 8 + 7], 0u) << "right of the rectangle";
    std::vector<uint32_t> same(3 * 2, 0);
    // At scale 1 in the Rgba order, which is the order Pixel itself has, the copy must equal the
    // source exactly.
    render::scale_rect(source, {0, 0, 3, 2}, 1, {same.data(), 3, 3, 2, render::PixelOrder::Rgba}, 0, 0);
    EXPECT_TRUE(same == source.pixels);
}

}  // namespace
