#include "host/audio/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "card/layer.h"
#include "support/card_rig.h"

namespace {

struct Capture : emu::AudioOut {
    std::vector<size_t> writes;
    void write(const int16_t*, size_t frames, uint32_t) override { writes.push_back(frames); }
};

// The demo's playback for four blocks; returns the largest piece the card handed over.
size_t largest_piece(emu::TimeNs pacer_period_ns) {
    test::CardRig rig;
    Capture capture;
    rig.card->set_audio_out(&capture);
    rig.open_for_demo();
    EXPECT_EQ(pcm_start_output(), 0);
    std::unique_ptr<host::AudioPacer> pacer;
    if (pacer_period_ns) pacer = std::make_unique<host::AudioPacer>(rig.m, *rig.card, pacer_period_ns);
    EXPECT_TRUE(rig.run_until([] { return layer.block_counter >= 4; }));
    EXPECT_GT(capture.writes.size(), 0u);
    return capture.writes.empty() ? 0 : *std::max_element(capture.writes.begin(), capture.writes.end());
}

TEST(AudioPacerTest, CardOutputComesOnceAPeriodInsteadOfOnceABlock) {
    EXPECT_EQ(largest_piece(0), 256u);  // a whole block of 23 ms at 11048 Hz
    // Every 5 ms: about 55 frames (the rig moves time a millisecond at a time).
    EXPECT_LE(largest_piece(5'000'000), 70u);
}

TEST(AudioPacerTest, StepsComeALeadBeforeTheDevicesNextPull) {
    constexpr emu::TimeNs period = 10'000'000;
    EXPECT_EQ(host::next_pace_in_ns(nullptr, period), period);
    EXPECT_EQ(host::next_pace_in_ns([](emu::TimeNs) { return emu::TimeNs(-1); }, period),
              period);  // not pulled yet
    emu::TimeNs asked = 0;
    const host::NextPull in_7ms = [&asked](emu::TimeNs at_least) {
        asked = at_least;
        return emu::TimeNs(7'000'000);
    };
    EXPECT_EQ(host::next_pace_in_ns(in_7ms, period), 7'000'000 - host::LEAD_NS);
    // A pull nearer than the lead cannot be made in time; the device is asked for a later one.
    EXPECT_GT(asked, host::LEAD_NS);
}

}  // namespace
