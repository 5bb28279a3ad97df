/*
 * Checks the four-speaker level meter from the numbers to the pixels: which speaker counts as
 * loudest, which colour a level gets, where the parts are laid out and what is drawn there. The
 * drawing tests call meter_layout with the same area and picture they gave draw_meter, then read
 * the image at the places it returns, so the two must agree. The last test covers the text
 * drawing, comparing it with the glyph bits of the VGA font.
 */
#include "render/meter_picture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/vga_font.h"

namespace {

using render::MeterLevels;
using render::Pixel;
using render::Rect;

// The argument order is the speaker index used below: l is 0, c is 1, r is 2 and s is 3. Peak
// equals RMS, so a test cannot depend on a difference between them.
MeterLevels levels(double l, double c, double r, double s) {
    MeterLevels m;
    m.rms_db = {l, c, r, s};
    m.peak_db = m.rms_db;
    return m;
}

TEST(MeterPicture, TheLoudestAndTheZones) {
    struct Case {
        MeterLevels levels;
        int loudest;
    };
    // -60 dB is the floor: four speakers at exactly -60 give -1, no loudest, while -59 on the
    // first is enough to give 0. The other rows put the highest level at index 1, 2 and 3 in turn.
    const Case cases[] = {
        {levels(-100, -100, -100, -100), -1}, {levels(-60, -60, -60, -60), -1},
        {levels(-59, -60, -70, -80), 0},      {levels(-30, -4, -35, -18), 1},
        {levels(-30, -20, -3, -18), 2},       {levels(-30, -20, -35, -1), 3},
    };
    for (const Case& c : cases) EXPECT_EQ(render::loudest_speaker(c.levels), c.loudest);
    const Pixel green = render::rgb(0x55, 0xFF, 0x55), yellow = render::rgb(0xFF, 0xFF, 0x55),
                red = render::rgb(0xFF, 0x55, 0x55);
    // The pairs stand 0.1 dB either side of -22.5 and -7.5, where green turns to yellow and yellow
    // to red.
    const std::pair<double, Pixel> zones[] = {{-59, green},   {-22.6, green}, {-22.4, yellow},
                                              {-7.6, yellow}, {-7.4, red},    {0, red}};
    for (const auto& [db, colour] : zones) EXPECT_EQ(render::level_colour(db), colour) << db << " dB";
}

TEST(MeterPicture, SpeakersLitByLevelAndTheLoudestFramed) {
    // The area starts at (10, 5) and the image runs 10 pixels past it, so a drawing that ignored
    // the offset or spilled over would change pixels checked at the end.
    const Rect area{10, 5, render::METER_MIN_WIDTH, 400};
    render::MeterPicture picture;
    picture.levels = levels(-100, -4, -40, -18);
    render::Image image(area.x + area.w + 10, area.y + area.h + 10, render::rgb(1, 2, 3));
    render::draw_meter(image, area, picture);
    const render::MeterLayout layout = render::meter_layout(area, picture);
    // Each box's colour, read at its bottom left, away from the letter: silent is the dim grey; a
    // louder one is brighter in its zone's hue.
    auto box_colour = [&](int s) {
        const Rect& b = layout.boxes[size_t(s)];
        return render::rgb_of(image.at(b.x + 1, b.y + b.h - 2));
    };
    const render::Rgb silent = box_colour(0), loud = box_colour(1), quiet = box_colour(2),
                      middle = box_colour(3);
    EXPECT_EQ(silent.r, silent.g);
    EXPECT_EQ(silent.b, silent.g + 8) << "the dim grey";
    EXPECT_GT(loud.r, 0xE0) << "-4 dB is red and bright";
    EXPECT_LT(loud.g, 0x60);
    EXPECT_GT(quiet.g, quiet.r) << "-40 dB is green";
    EXPECT_LT(quiet.g, 0xC0) << "and not bright";
    EXPECT_GT(middle.r, 0xC0) << "-18 dB is yellow";
    EXPECT_GT(middle.g, 0xC0);
    // The loudest has a white frame 3 pixels out; the others none.
    for (int s = 0; s < render::METER_SPEAKERS; ++s) {
        const Rect& b = layout.boxes[size_t(s)];
        EXPECT_EQ(image.at(b.x - 3, b.y - 3) == render::rgb(0xFF, 0xFF, 0xFF), s == 1) << "speaker " << s;
    }
    // The line from the head to the loudest is in its zone's colour, halfway between them.
    const Rect& c = layout.boxes[1];
    // The middle between the head's height and the centre of the box. The pixel is read at head_x,
    // as the line to this speaker runs straight up or down.
    const int mid_y = (layout.head_y + c.y + c.h / 2) / 2;
    EXPECT_EQ(image.at(layout.head_x, mid_y), render::rgb(0xFF, 0x55, 0x55));
    // Nothing outside the area.
    EXPECT_EQ(image.at(area.x - 1, area.y), render::rgb(1, 2, 3));
    EXPECT_EQ(image.at(area.x + area.w, area.y + area.h), render::rgb(1, 2, 3));
}

TEST(MeterPicture, TheHistoryWhereThereIsRoom) {
    // Six pushes into room for four: 0 and -10 are dropped, leaving -20 at index 0, the oldest, to
    // -50 at index 3, the newest.
    render::LevelHistory history(4);
    for (int i = 0; i < 6; ++i) history.push(levels(-10.0 * i, -100, -100, -100));
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history.at(0).rms_db[0], -20) << "the oldest two went";
    EXPECT_EQ(history.at(3).rms_db[0], -50);

    render::MeterPicture picture;
    picture.hints = {"ESC ends", "Ctrl-] quits"};
    picture.history = &history;
    struct Case {
        int height;
        bool chart;
    };
    // The chart appears at a height of 300 but not at 280; below the limit its rectangle is empty,
    // and the drawing must do without it.
    const Case cases[] = {{400, true}, {render::METER_MIN_HEIGHT, false}, {300, true}, {280, false}};
    for (const Case& c : cases) {
        const Rect area{0, 0, render::METER_MIN_WIDTH, c.height};
        const render::MeterLayout layout = render::meter_layout(area, picture);
        EXPECT_EQ(!layout.history.empty(), c.chart) << "height " << c.height;
        if (layout.history.empty()) continue;
        EXPECT_LE(layout.history.y + layout.history.h, c.height);
    }
    // A steady level draws the left feed's line at its height, the newest on the right.
    render::LevelHistory steady(300);
    for (int i = 0; i < 300; ++i) steady.push(levels(-30, -100, -100, -100));
    picture.history = &steady;
    const Rect area{0, 0, render::METER_MIN_WIDTH, 400};
    render::Image image(area.w, area.h);
    render::draw_meter(image, area, picture);
    const Rect chart = render::meter_layout(area, picture).history;
    const int inside_h = chart.h - 2;
    // The chart has a one-pixel border, hence the 2 taken off the height and the 1 added here. -30
    // dB lies halfway between 0 and the -60 floor, hence 0.5: with 101 rows inside, the line is on
    // row 50.
    const int y = chart.y + 1 + int(std::lround(0.5 * (inside_h - 1)));
    const Pixel cyan = render::rgb(0x55, 0xFF, 0xFF);
    EXPECT_EQ(image.at(chart.x + chart.w - 3, y), cyan);
    EXPECT_EQ(image.at(chart.x + chart.w / 2, y), cyan);
    EXPECT_NE(image.at(chart.x + chart.w / 2, y - 3), cyan);
}

TEST(MeterPicture, TextInTheVgaFontAsCodePage437) {
    // The middle dot has a code of its own, FAh; the ellipsis has none and becomes three full
    // stops. A character without a substitute, such as the euro sign below, becomes a question
    // mark.
    EXPECT_EQ(render::cp437_from_utf8("ESC ends · Ctrl-] quits…"), "ESC ends \xFA Ctrl-] quits...");
    EXPECT_EQ(render::cp437_from_utf8("é€─"), "\x82?\xC4");
    render::Image image(16, 16, render::rgb(0, 0, 0));
    const Pixel white = render::rgb(0xFF, 0xFF, 0xFF);
    EXPECT_EQ(render::draw_text(image, 0, 0, "A\xDB", white), 16);
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 8; ++col) {
            // Bit 7 of a glyph row is its leftmost pixel.
            const bool lit = render::vga_font().glyphs['A'][size_t(row)] & (0x80 >> col);
            EXPECT_EQ(image.at(col, row) == white, lit) << row << "," << col;
            EXPECT_EQ(image.at(8 + col, row), white) << "the full block";
        }
}

}  // namespace
