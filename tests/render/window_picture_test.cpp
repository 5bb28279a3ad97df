/*
 * Paints one text screen and level meter again and again through a single WindowPicture and checks
 * which rectangles each paint reports as changed. The first paint must report the whole window.
 * After that each step alters the meter's levels or history, or repeats them, and expects
 * rectangles or none. After every step a second image is drawn from scratch and its pixels are
 * compared with the picture's, so a change that was missed or painted too narrowly shows up.
 */
#include "render/window_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using render::Rect;

TEST(WindowPicture, SendsOnlyWhatCameOutDifferent) {
    std::vector<uint8_t> cells(2 * render::TEXT_COLS * render::TEXT_ROWS, 0);
    for (size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
    const render::TextScreen screen{cells.data(), 0, 0, 0x2000, true};  // no cursor
    render::MeterPicture meter;
    meter.levels.rms_db = {-30, -20, -40, -50};
    meter.levels.peak_db = meter.levels.rms_db;
    meter.hints = {"ESC ends"};
    render::LevelHistory history(100);
    meter.history = &history;
    render::WindowPicture picture;
    const std::vector<Rect> first = picture.paint(screen, {}, meter);
    EXPECT_EQ(first.size(), size_t(render::TEXT_ROWS) + 1) << "everything, the first time";

    struct Step {
        const char* what;
        double left_db, right_db;
        int history_entries;  // pushed before the paint
        bool changes, only_left;
    };
    // The steps build on each other: levels stay as the last step set them, and the history and
    // the picture carry over, so their order matters. Where no change is expected, only_left has
    // nothing to test.
    const Step steps[] = {
        {"the same", -30, -40, 0, false, true},
        {"less than a pixel of the bar, the same dB shown", -30.01, -40, 0, false, true},
        {"a level that moves its bar and its number", -27, -40, 0, true, true},
        {"history entries, the first line of it", -27, -40, 3, true, false},
        {"another speaker the loudest", -27, -3, 0, true, false},
        {"a level under the line to the loudest", -25, -3, 0, true, false},
    };
    for (const Step& step : steps) {
        meter.levels.rms_db[0] = meter.levels.peak_db[0] = step.left_db;
        meter.levels.rms_db[2] = meter.levels.peak_db[2] = step.right_db;
        for (int i = 0; i < step.history_entries; ++i) history.push(meter.levels);
        const std::vector<Rect> changed = picture.paint(screen, {}, meter);
        EXPECT_EQ(!changed.empty(), step.changes) << step.what;
        // What changed lies in the left speaker's column of the panel, and the picture is what a
        // whole drawing gives.
        const Rect box =
            render::meter_layout(
                {render::SCREEN_WIDTH, 0, render::METER_PANEL_WIDTH, render::WINDOW_PICTURE_HEIGHT}, meter)
                .boxes[0];
        for (const Rect& r : changed) {
            // A new loudest speaker or new history may alter the panel anywhere, so the bounds
            // hold only for steps marked only_left.
            if (!step.only_left) break;
            EXPECT_GE(r.x, box.x - 24) << step.what;
            EXPECT_LE(r.x + r.w, box.x + box.w + 24) << step.what;
        }
        render::Image whole(render::WINDOW_PICTURE_WIDTH, render::WINDOW_PICTURE_HEIGHT);
        render::draw_text_screen(whole, 0, 0, screen, {});
        render::draw_meter(
            whole, {render::SCREEN_WIDTH, 0, render::METER_PANEL_WIDTH, render::WINDOW_PICTURE_HEIGHT},
            meter);
        EXPECT_TRUE(whole.pixels == picture.image().pixels) << step.what;
    }
}

}  // namespace
