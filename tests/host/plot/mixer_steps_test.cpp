#include "host/plot/mixer_steps.h"

#include <gtest/gtest.h>

namespace {

constexpr emu::TimeNs MS = 1'000'000;

TEST(MixerSteps, FollowTheSourceWhoseInputsTheProgramSets) {
    const std::vector<host::MixerCall> calls{
        // The setup's preset: source 5's pair at 100 on play only, then inputs 2 and 9 (no source).
        {1, 100, 0x40, 6},
        {2, 100, 0x40, 13},
        {3, 100, 0x00, 2},
        {4, 100, 0x00, 9},
        // A key: the pair set again, the right input on the play-and-record path.
        {10 * MS, 87, 0x40, 6},
        {10 * MS + 4, 65, 0x00, 13},
        // The same again changes nothing.
        {20 * MS, 87, 0x40, 6},
        {20 * MS + 4, 65, 0x00, 13},
        // An input the driver refuses.
        {25 * MS, 50, 0x40, 16},
        // Source 0: FM's inputs 1 and 8, never set before (level 0 until their calls come).
        {30 * MS, 90, 0x40, 1},
        {30 * MS + 4, 55, 0x40, 8},
        // Back to 5: its inputs kept what they had.
        {40 * MS, 87, 0x40, 6},
    };
    struct Want {
        emu::TimeNs at;
        int source;
        uint16_t left, right;
        bool play_only;
    };
    const Want want[] = {
        {1, 5, 100, 0, true},        {2, 5, 100, 100, true},
        {10 * MS, 5, 87, 100, true}, {10 * MS + 4, 5, 87, 65, false},
        {30 * MS, 0, 90, 0, true},   {30 * MS + 4, 0, 90, 55, true},
        {40 * MS, 5, 87, 65, false},
    };
    const std::vector<host::MixerStep> steps = host::mixer_steps(calls);
    ASSERT_EQ(steps.size(), std::size(want));
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].at_ns, want[i].at) << i;
        EXPECT_EQ(steps[i].source, want[i].source) << i;
        EXPECT_EQ(steps[i].left_level, want[i].left) << i;
        EXPECT_EQ(steps[i].right_level, want[i].right) << i;
        EXPECT_EQ(steps[i].right_play_only, want[i].play_only) << i;
    }
    EXPECT_TRUE(host::mixer_steps({{0, 100, 0, 2}, {1, 100, 0, 9}}).empty()) << "inputs of no source";
}

TEST(MixerSteps, SourcesAreNamedAsTheStatusLineNamesThem) {
    EXPECT_EQ(host::mixer_source_title(5), "5 Tonalux PCM");
    EXPECT_EQ(host::mixer_source_title(0), "0 FM");
    EXPECT_EQ(host::mixer_source_title(7), "7 SB PCM");
}

}  // namespace
