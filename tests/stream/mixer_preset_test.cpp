/*
 * Runs stream_mixer_preset() on a rig with the sound driver and checks it from both ends, the
 * calls the driver received and the mixer state they left. A second test covers an absent driver
 * and one of version 1.02, which must both leave the mixer alone.
 */
#include <gtest/gtest.h>

#include "driver/driver.h"
#include "stream/stream.h"
#include "support/sound_rig.h"

namespace {

using emu::MixerPath;
using test::LevelCall;
using test::SoundRig;

TEST(MixerPreset, OpensTheDriverAndSendsTheFourCallsInOrder) {
    SoundRig rig;
    uint16_t result = 0;
    rig.run([&] { result = stream_mixer_preset(); });
    EXPECT_EQ(result, 0xFFFF);
    EXPECT_EQ(driver_calls, 1);
    EXPECT_EQ(rig.level_calls(),
              (std::vector<LevelCall>{{100, 0x40, 6}, {100, 0x40, 13}, {100, 0, 2}, {100, 0, 9}}));
    // The calls that carried 0x40 leave their input on PlayOnly, those that carried 0 on
    // PlayRecord.
    const struct {
        int input;
        MixerPath path;
    } opened[] = {{6, MixerPath::PlayOnly},
                  {13, MixerPath::PlayOnly},
                  {2, MixerPath::PlayRecord},
                  {9, MixerPath::PlayRecord}};
    for (const auto& o : opened) {
        EXPECT_EQ(rig.hw.mixer.level(o.input), 100) << o.input;
        EXPECT_EQ(rig.hw.mixer.path(o.input), o.path) << o.input;
    }
    EXPECT_EQ(rig.console, "");
}

TEST(MixerPreset, WithoutAUsableDriverPrintsAndSendsNothing) {
    for (const emu::SoundSettings& s : {test::driver_absent(), test::driver_version("1.02")}) {
        SoundRig rig(s);
        // Starts as neither 0 nor 0xFFFF, so the 0 below has to come from the call.
        uint16_t result = 0x5555;
        rig.run([&] { result = stream_mixer_preset(); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(rig.console, "Cannot find TXSOUND.SYS\r\n");
        EXPECT_TRUE(rig.trace.far_calls.empty());
        for (int input = 0; input < 16; ++input) EXPECT_EQ(rig.hw.mixer.level(input), 0) << input;
    }
}

}  // namespace
