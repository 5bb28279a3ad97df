// What the host line says the program is at, told from the machine alone: the whole demo run in
// joystick mode with no stick plugged in (the calibration waits until ESC skips it), then playback
// until ESC ends it.
#include "host/activity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "support/sound_rig.h"

namespace {

TEST(ActivityWatch, CalibrationThenPlaybackAsTheMachineSeesThem) {
    test::SoundRig rig;
    host::ActivityWatch watch(rig.hw.card);
    EXPECT_EQ(watch.look(rig.m), host::Activity::Other) << "before the program starts";
    constexpr emu::TimeNs SECOND = emu::NS_PER_SECOND;
    const emu::TimeNs look_at[] = {SECOND / 2, 3 * SECOND / 2, 5 * SECOND / 2};
    std::vector<host::Activity> seen;
    std::vector<std::unique_ptr<emu::Timer>> looks;
    for (emu::TimeNs at : look_at) {
        looks.push_back(std::make_unique<emu::Timer>(rig.m.scheduler, "look",
                                                     [&] { seen.push_back(watch.look(rig.m)); }));
        looks.back()->schedule_at(at);
    }
    rig.press_at(SECOND, {0x011B});                       // ESC: no stick, the calibration is skipped
    rig.press_at(2 * SECOND + SECOND * 3 / 4, {0x011B});  // ESC: the end
    std::string name = "SRND", source = "-M5";  // an argument, so that no information pages come first
    char* argv[] = {name.data(), source.data(), nullptr};
    EXPECT_EQ(rig.run([&] { app_main(2, argv); }), 0) << rig.console;
    EXPECT_EQ(seen, (std::vector<host::Activity>{host::Activity::Calibrating, host::Activity::Playing,
                                                 host::Activity::Playing}));
}

}  // namespace
