/*
 * Draws the status block on an emulated text screen and compares rows, cursor and scrolling with
 * what is expected. The first app_show_status call takes its top row from the cursor and keeps it
 * in status_top_row; later calls draw at that row, with the joystick, level and mixer lines at
 * offsets 0, 1 and 2.
 */
#include "app/status.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "emu/bios/bios.h"
#include "support/sound_rig.h"

namespace {

using test::SoundRig;

TEST(ShowStatus, FirstCallAtRow10DrawsOnRows10To12) {
    SoundRig rig;
    rig.m.bios().video().set_cursor(10, 0);
    rig.run([&] {
        app_show_status(STATUS_JOYSTICK | STATUS_LEVELS | STATUS_MIXER);
        EXPECT_EQ(status_top_row, 10);
        EXPECT_EQ(app_get_cursor_row(), 13);
    });
    EXPECT_EQ(rig.screen_row(10), "Joystick:   x=128 y=128");
    EXPECT_EQ(rig.screen_row(11), "Left/Right: l=128 r=128");
    EXPECT_EQ(rig.screen_row(12), "Mixer channel is Tonalux PCM (5)");
    EXPECT_EQ(rig.screen_row(13), "");
    EXPECT_EQ(rig.m.bios().video().cursor_row(), 13);
    EXPECT_EQ(rig.m.bios().video().cursor_col(), 0);
}

// With the cursor on row 24 there is no room for the block, so the screen moves up four rows and
// the top row becomes 20. The mark travels from row 24 to row 20, column 79, which is why only the
// first 27 characters of that row are compared.
TEST(ShowStatus, FirstCallOnTheLastRowScrollsAndDrawsOnRows20To22) {
    SoundRig rig;
    // A mark at the end of the last row, to see the screen scroll up by four rows.
    rig.m.memory.write8(emu::TEXT_SCREEN + (24 * emu::SCREEN_COLS + 79) * 2, 'A');
    rig.m.bios().video().set_cursor(emu::SCREEN_ROWS - 1, 0);
    rig.run([&] { app_show_status(STATUS_JOYSTICK | STATUS_LEVELS | STATUS_MIXER); });
    EXPECT_EQ(rig.screen_row(20).substr(0, 27), "Joystick:   x=128 y=128    ");
    EXPECT_EQ(rig.screen_row(21), "Left/Right: l=128 r=128");
    EXPECT_EQ(rig.screen_row(22), "Mixer channel is Tonalux PCM (5)");
    EXPECT_EQ(rig.screen_row(23), "");
    EXPECT_EQ(rig.screen_row(24), "");
    EXPECT_EQ(rig.m.bios().video().char_at(20, 79), 'A');
    EXPECT_EQ(rig.m.bios().video().cursor_row(), 23);
}

// The printed text moves the cursor down, but the second call still draws at row 3 and leaves the
// cursor at row 6. Its mixer flag is clear, so row 5 goes on naming source 5 although mixer_source
// is now 0.
TEST(ShowStatus, RowIsFixedByTheFirstCallAndClearFlagsKeepTheirLines) {
    SoundRig rig;
    rig.m.bios().video().set_cursor(3, 0);
    rig.run([&] {
        app_show_status(STATUS_JOYSTICK | STATUS_LEVELS | STATUS_MIXER);
        settings.pos_x = 4;
        settings.pos_y = 65535;  // printed signed
        settings.level_left = 100;
        settings.level_right = 50;
        settings.mixer_source = 0;
        pc::printf("\n\n\n\n\n\n\nsome later text\n");
        app_show_status(STATUS_JOYSTICK | STATUS_LEVELS);
        EXPECT_EQ(status_top_row, 3);
    });
    EXPECT_EQ(rig.screen_row(3), "Joystick:   x=4 y=-1");  // the trailing blanks cleared "128"
    EXPECT_EQ(rig.screen_row(4), "Left/Right: l=100 r=50");
    EXPECT_EQ(rig.screen_row(5), "Mixer channel is Tonalux PCM (5)");
    EXPECT_EQ(rig.m.bios().video().cursor_row(), 6);
}

// The mixer line keeps its place two rows below the top even when drawn alone, and the shorter FM
// line must leave nothing of source 3's name behind it.
TEST(ShowStatus, MixerLineOverwritesALongerName) {
    SoundRig rig;
    rig.m.bios().video().set_cursor(0, 0);
    rig.run([&] {
        settings.mixer_source = 3;
        app_show_status(STATUS_MIXER);
        settings.mixer_source = 0;
        app_show_status(STATUS_MIXER);
    });
    EXPECT_EQ(rig.screen_row(0), "");  // the joystick line was never drawn
    EXPECT_EQ(rig.screen_row(2), "Mixer channel is FM (0)");
}

TEST(Cursor, SetAndGetUseVideoPageZero) {
    SoundRig rig;
    rig.run([&] {
        app_set_cursor(7, 18);
        EXPECT_EQ(app_get_cursor_row(), 18);
    });
    EXPECT_EQ(rig.m.bios().video().cursor_row(), 18);
    EXPECT_EQ(rig.m.bios().video().cursor_col(), 7);
    size_t video_calls = 0;
    for (const auto& s : rig.trace.soft_ints) {
        if (s.n != 0x10) continue;
        ++video_calls;
        EXPECT_EQ(s.regs.bx >> 8, 0);  // BH: page 0
    }
    // One call to set the cursor and one to read it back.
    EXPECT_EQ(video_calls, 2u);
}

}  // namespace
