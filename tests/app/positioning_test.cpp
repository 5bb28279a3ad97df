/*
 * Checks how app_position_sound turns a position into a left and a right level and hands them to
 * the driver. A test writes the position into the shared settings inside a rig's run, after
 * opening the driver, and then positions a source. The outcome is read back from the calls the
 * driver received, from the levels stored in settings, or from the emulated mixer behind the
 * driver. Worked values come first, then swapping, input choice, out-of-range positions and
 * repeated calls.
 */
#include "app/positioning.h"

#include <gtest/gtest.h>

#include "app/mixer_routing.h"
#include "app/settings.h"
#include "driver/driver.h"
#include "support/sound_rig.h"

namespace {

using emu::MixerPath;
using test::LevelCall;
using test::SoundRig;

struct Position {
    uint16_t pos_x, pos_y, centre_y;
    // A case that gives three numbers gets this zero, which leaves the two levels unexchanged.
    uint16_t swap = 0;
};

// Positions source `source` once, on a fresh machine with the driver opened; returns the calls the
// driver received.
std::vector<LevelCall> position_once(SoundRig& rig, Position p, uint16_t source = 5) {
    rig.run([&] {
        drv_open();
        // The position, centre and swap are all written here, so the result does not depend on
        // what these settings held before.
        settings.pos_x = p.pos_x;
        settings.pos_y = p.pos_y;
        settings.centre_y = p.centre_y;
        settings.swap_channels = p.swap;
        app_position_sound(source);
    });
    return rig.level_calls();
}

// The right path is 0x40 just in the rows where pos_y is below the centre: 127 against 128 gives
// it, 128 against 128 does not. Both of those rows have levels 87 and 65, so the path changes
// there without a jump in level.
TEST(PositionSound, WorkedValues) {
    const struct {
        uint16_t pos_x, pos_y, ll, lr, right_path;
    } cases[] = {
        {128, 128, 87, 65, 0}, {128, 127, 87, 65, 0x40}, {0, 128, 100, 50, 0},  {255, 128, 50, 100, 0},
        {64, 128, 99, 53, 0},  {0, 100, 99, 50, 0x40},   {255, 200, 50, 82, 0},
    };
    for (const auto& c : cases) {
        SoundRig rig;
        const std::vector<LevelCall> calls = position_once(rig, {c.pos_x, c.pos_y, 128});
        // Comparing whole lists also fixes the number of calls and their order, left before right.
        const std::vector<LevelCall> expected = {{c.ll, 0x40, 6}, {c.lr, c.right_path, 13}};
        EXPECT_EQ(calls, expected) << c.pos_x << "," << c.pos_y;
        EXPECT_EQ(settings.level_left, c.ll) << c.pos_x << "," << c.pos_y;
        EXPECT_EQ(settings.level_right, c.lr) << c.pos_x << "," << c.pos_y;
        // What the card's mixer ends up with.
        EXPECT_EQ(rig.hw.mixer.level(6), c.ll);
        EXPECT_EQ(rig.hw.mixer.path(6), MixerPath::PlayOnly);
        EXPECT_EQ(rig.hw.mixer.level(13), c.lr);
        EXPECT_EQ(rig.hw.mixer.path(13), c.right_path ? MixerPath::PlayOnly : MixerPath::PlayRecord);
    }
}

// Unswapped, this centred position gives 87 on the left and 65 on the right. The numbers trade
// places, but input 6 still goes first with path 0x40.
TEST(PositionSound, SwapExchangesTheLevelsButNotPathsOrInputs) {
    SoundRig rig;
    const std::vector<LevelCall> calls = position_once(rig, {128, 128, 128, 0xFFFF});
    EXPECT_EQ(calls, (std::vector<LevelCall>{{65, 0x40, 6}, {87, 0, 13}}));
    EXPECT_EQ(settings.level_left, 65);
    EXPECT_EQ(settings.level_right, 87);
}

// In these rows the left input is the source plus one, wrapped to 0-7, and the right input is the
// source plus eight: source 7 gives 0 and 15.
TEST(PositionSound, SetsTheInputsOfTheGivenSource) {
    const struct {
        uint16_t source, left, right;
    } cases[] = {{0, 1, 8}, {2, 3, 10}, {3, 4, 11}, {4, 5, 12}, {5, 6, 13}, {6, 7, 14}, {7, 0, 15}};
    for (const auto& c : cases) {
        SoundRig rig;
        const std::vector<LevelCall> calls = position_once(rig, {128, 128, 128}, c.source);
        EXPECT_EQ(calls, (std::vector<LevelCall>{{87, 0x40, c.left}, {65, 0, c.right}})) << c.source;
        for (int input = 0; input < 16; ++input) {
            if (input == c.left || input == c.right) continue;
            EXPECT_EQ(rig.hw.mixer.level(input), 0) << c.source;
        }
    }
}

// No position is written, so the starting settings are used; they give the same 87 and 65 as x, y
// and centre at 128.
TEST(PositionSound, SendsBothCallsEveryTimeEvenUnchanged) {
    SoundRig rig;
    rig.run([&] {
        drv_open();
        app_position_sound(5);
        app_position_sound(5);
    });
    EXPECT_EQ(rig.level_calls(),
              (std::vector<LevelCall>{{87, 0x40, 6}, {65, 0, 13}, {87, 0x40, 6}, {65, 0, 13}}));
}

// Here d is the distance between pos_y and centre_y. In the last row it is 65535, whose double,
// 131070, does not fit 16 bits either.
TEST(PositionSound, IndexesPastTheCurveReadItsLastWeight) {
    const struct {
        Position p;
        uint16_t ll, lr, right_path;
    } cases[] = {
        {{256, 128, 128}, 50, 100, 0},  // the Right arrow's limit: full right, as at 255
        {{300, 128, 128}, 50, 100, 0},  // the joystick can go further
        {{128, 0, 128}, 50, 50, 0x40},  // 2 x d = 256 at the top
        {{128, 256, 128}, 50, 50, 0},   // and at the bottom
        {{0, 255, 128}, 50, 50, 0},     // 2 x d = 254: v = 1
        {{0, 32896, 128}, 50, 50, 0},   // d = 32768: 2 x d must not wrap to 0 (the loudest)
        {{128, 0, 65535}, 50, 50, 0x40},
    };
    for (const auto& c : cases) {
        SoundRig rig;
        const std::vector<LevelCall> calls = position_once(rig, c.p);
        EXPECT_EQ(calls, (std::vector<LevelCall>{{c.ll, 0x40, 6}, {c.lr, c.right_path, 13}}))
            << c.p.pos_x << "," << c.p.pos_y << "," << c.p.centre_y;
    }
}

// Sweeps positions beyond 255 on both axes with three centres, swapping the channels at odd x.
// Violations are counted inside the run and checked once after it, then the levels sent to the
// driver are held to the same limits.
TEST(PositionSound, LevelsStayWithinFloorAndCeilingEverywhere) {
    SoundRig rig;
    uint32_t outside = 0;
    rig.run([&] {
        drv_open();
        for (uint16_t centre : {uint16_t(0), uint16_t(128), uint16_t(300)}) {
            settings.centre_y = centre;
            for (uint32_t x = 0; x <= 320; x += 1) {
                for (uint32_t y = 0; y <= 320; y += 4) {
                    settings.pos_x = uint16_t(x);
                    settings.pos_y = uint16_t(y);
                    settings.swap_channels = uint16_t(x & 1 ? 0xFFFF : 0);
                    app_position_sound(5);
                    for (uint16_t level : {settings.level_left, settings.level_right})
                        if (level < LEVEL_FLOOR || level > LEVEL_CEILING) ++outside;
                }
            }
        }
    });
    EXPECT_EQ(outside, 0u);
    for (const LevelCall& c : rig.level_calls()) {
        ASSERT_GE(c.level, LEVEL_FLOOR);
        ASSERT_LE(c.level, LEVEL_CEILING);
    }
}

// The second call writes inputs 1 and 8 alone, so 6 and 13 keep the 100 and 50 of the first
// position.
TEST(PositionSound, ChangingSourceLeavesTheOldInputsAsTheyWere) {
    SoundRig rig;
    rig.run([&] {
        drv_open();
        settings.pos_x = 0;
        app_position_sound(5);
        settings.pos_x = 255;
        app_position_sound(0);
    });
    EXPECT_EQ(rig.hw.mixer.level(6), 100);
    EXPECT_EQ(rig.hw.mixer.level(13), 50);
    EXPECT_EQ(rig.hw.mixer.level(1), 50);
    EXPECT_EQ(rig.hw.mixer.level(8), 100);
}

}  // namespace
