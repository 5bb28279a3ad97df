/*
 * Types keystrokes into an emulated machine and checks what app_handle_key makes of them. Most
 * tests go through KeyRun, which opens the driver, applies the case's settings, draws the status
 * block and calls the handler once; the test then reads the result, the shared settings, the
 * recorded level calls and the screen.
 */
#include "app/keys.h"

#include <gtest/gtest.h>

#include "app/positioning.h"
#include "app/settings.h"
#include "app/status.h"
#include "driver/driver.h"
#include "emu/bios/bios.h"
#include "emu/keyboard.h"
#include "support/sound_rig.h"

namespace {

using test::LevelCall;
using test::SoundRig;

// BIOS keystrokes: scan code in the high byte, character in the low byte.
namespace bios_key = pc::bios_key;
constexpr uint16_t BIOS_A = 0x1E61;
// Digits 1 to 9 have scan codes 2 to 10 and 0 has 11, so 7 gives 0x0837 and 0 gives 0x0B30.
constexpr uint16_t bios_digit(int d) {
    return uint16_t(((d == 0 ? 0x0B : d + 1) << 8) | ('0' + d));
}

// A run with the driver open, the status block drawn at row 10 and one key typed.
struct KeyRun {
    SoundRig rig;
    uint16_t result = 0x5555;

    // The before step runs with the driver open but ahead of the first drawing, so the status
    // block shows its settings. Clearing the trace last leaves only the handler's own calls to be
    // counted.
    void handle(
        uint16_t bios_key, const std::function<void()>& before = [] {}) {
        rig.m.bios().video().set_cursor(10, 0);
        rig.m.keyboard().press({bios_key});
        rig.run([&] {
            drv_open();
            before();
            app_show_status(STATUS_JOYSTICK | STATUS_LEVELS | STATUS_MIXER);
            // Scribble over the mixer line, to see whether it is drawn again.
            rig.m.memory.write8(emu::TEXT_SCREEN + (12 * emu::SCREEN_COLS) * 2, '#');
            rig.trace.clear();
            result = app_handle_key();
        });
    }
    bool mixer_line_redrawn() { return rig.m.bios().video().char_at(12, 0) == 'M'; }
};

// A step past 0 or 256 is dropped, and a start of 400 stays 400 instead of being pulled back. Two
// level calls follow even when the position did not change.
TEST(HandleKey, ArrowsMoveThePositionWithinZeroTo256) {
    const struct {
        uint16_t key, x0, y0, x1, y1;
    } cases[] = {
        {bios_key::RIGHT, 128, 128, 129, 128}, {bios_key::RIGHT, 255, 128, 256, 128},
        {bios_key::RIGHT, 256, 128, 256, 128}, {bios_key::RIGHT, 400, 128, 400, 128},
        {bios_key::LEFT, 1, 128, 0, 128},      {bios_key::LEFT, 0, 128, 0, 128},
        {bios_key::UP, 128, 1, 128, 0},        {bios_key::UP, 128, 0, 128, 0},
        {bios_key::DOWN, 128, 255, 128, 256},  {bios_key::DOWN, 128, 256, 128, 256},
    };
    for (const auto& c : cases) {
        KeyRun k;
        k.handle(c.key, [&] {
            settings.pos_x = c.x0;
            settings.pos_y = c.y0;
        });
        EXPECT_EQ(k.result, 0);
        EXPECT_EQ(settings.pos_x, c.x1) << std::hex << c.key << std::dec << " " << c.x0 << "," << c.y0;
        EXPECT_EQ(settings.pos_y, c.y1) << std::hex << c.key << std::dec << " " << c.x0 << "," << c.y0;
        EXPECT_EQ(k.rig.level_calls().size(), 2u);  // positioned anew
        EXPECT_FALSE(k.mixer_line_redrawn());
    }
}

TEST(HandleKey, HoldingRightStopsAt256) {
    SoundRig rig;
    // The keyboard's typematic repeat: about 30 keys a second.
    for (int i = 0; i < 140; ++i) rig.press_at(emu::TimeNs(i + 1) * 33'000'000, {bios_key::RIGHT});
    rig.run([&] {
        drv_open();
        // As the main loop does: handle a key whenever the console has one waiting.
        for (int handled = 0; handled < 140;) {
            pc::Regs r;
            r.ax = 0x0B00;
            pc::int86(0x21, r);
            if (pc::low_byte(r.ax) == 0) continue;
            app_handle_key();
            ++handled;
        }
    });
    EXPECT_EQ(settings.pos_x, 256);
    const std::vector<LevelCall> calls = rig.level_calls();
    // From 128 it takes 128 steps to reach 256; the last 12 keys move nothing yet still send two
    // levels each, giving 140 * 2 calls.
    ASSERT_EQ(calls.size(), 280u);
    EXPECT_EQ(calls.back(), (LevelCall{100, 0, 13}));  // full right, 102 clamped
}

// Digits 1, 8 and 9 leave the starting source 5 in place, yet its inputs 6 and 13 are set again
// and the mixer line is still redrawn. Levels 87 and 65 belong to position 128, 128.
TEST(HandleKey, DigitsChooseAValidSourceAndRedrawTheMixerLine) {
    const struct {
        int digit;
        uint16_t source;
        uint16_t left_input, right_input;
    } cases[] = {
        {0, 0, 1, 8},  {7, 7, 0, 15}, {2, 2, 3, 10}, {1, 5, 6, 13},  // source 1 cannot be chosen
        {8, 5, 6, 13}, {9, 5, 6, 13},
    };
    for (const auto& c : cases) {
        KeyRun k;
        k.handle(bios_digit(c.digit));
        EXPECT_EQ(k.result, 0);
        EXPECT_EQ(settings.mixer_source, c.source) << c.digit;
        EXPECT_TRUE(k.mixer_line_redrawn()) << c.digit;
        const std::vector<LevelCall> expected = {{87, 0x40, c.left_input}, {65, 0, c.right_input}};
        EXPECT_EQ(k.rig.level_calls(), expected) << c.digit;
    }
}

// Source 5 is first positioned at pos_x 0, leaving input 6 at 100 and input 13 at 50. Digit 0 then
// applies pos_x 255 to inputs 1 and 8 only, so the earlier pair must keep its levels.
TEST(HandleKey, NewSourceLeavesTheOldInputsAsTheyWere) {
    KeyRun k;
    k.handle(bios_digit(0), [] {
        settings.pos_x = 0;
        app_position_sound(5);
        settings.pos_x = 255;
    });
    EXPECT_EQ(k.rig.m.bios().video().char_at(12, 17), 'F');  // "Mixer channel is FM (0)"
    EXPECT_EQ(k.rig.hw.mixer.level(6), 100);
    EXPECT_EQ(k.rig.hw.mixer.level(13), 50);
    EXPECT_EQ(k.rig.hw.mixer.level(1), 50);
    EXPECT_EQ(k.rig.hw.mixer.level(8), 100);
}

TEST(HandleKey, OtherKeysOnlyPositionAgain) {
    for (uint16_t key : {BIOS_A, bios_key::F1}) {
        KeyRun k;
        k.handle(key);
        EXPECT_EQ(k.result, 0);
        EXPECT_EQ(settings.pos_x, 128);
        EXPECT_EQ(settings.pos_y, 128);
        EXPECT_EQ(settings.mixer_source, 5);
        EXPECT_FALSE(k.mixer_line_redrawn());
        EXPECT_EQ(k.rig.level_calls(), (std::vector<LevelCall>{{87, 0x40, 6}, {65, 0, 13}}));
    }
}

// Esc skips both positioning and drawing: level_left keeps its starting 128, and no video
// interrupt (10h) appears in the trace.
TEST(HandleKey, EscReturnsAtOnce) {
    KeyRun k;
    k.handle(bios_key::ESC);
    EXPECT_EQ(k.result, 0xFFFF);
    EXPECT_TRUE(k.rig.level_calls().empty());
    EXPECT_FALSE(k.mixer_line_redrawn());
    for (const auto& s : k.rig.trace.soft_ints) EXPECT_NE(s.n, 0x10);  // no cursor moved
    EXPECT_EQ(settings.level_left, 128);
}

// The result is 0, as after a handled key, so only the absent level calls tell the two apart.
TEST(HandleKey, NoKeyDoesNothing) {
    SoundRig rig;
    uint16_t result = 0x5555;
    rig.run([&] {
        drv_open();
        result = app_handle_key();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(rig.level_calls().empty());
    EXPECT_EQ(settings.level_left, 128);
}

}  // namespace
