/*
 * Checks how four feeds are spread over the channels of a speaker setup, and how a listening mode
 * follows from the mode asked for and the device's channel count. The first two tests give
 * hand-made frames to place_on_speakers and read its interleaved output channel by channel. The
 * last one takes the result of choose_listening on to the label and the receiver query. No state
 * is shared between the tests.
 */
#include "host/listen/speaker_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/listen/listening.h"

namespace {

// One feed at a time, each a value of its own, so that every channel shows where it came from.
TEST(SpeakerLayoutTest, FeedsOnFourAndSixChannelsInSdlOrder) {
    struct Case {
        host::Speaker feed;
        unsigned channels;
        std::vector<float> want;
    };
    // Squared, this is 0.5, so a feed split over two channels keeps its power: 0.5 + 0.5 = 1.
    const float h = 0.70710678f;  // the phantom centre and the surround, -3 dB on each of two
    const Case cases[] = {
        // FL FR BL BR
        {host::SPEAKER_LEFT, 4, {1, 0, 0, 0}},
        {host::SPEAKER_RIGHT, 4, {0, 1, 0, 0}},
        {host::SPEAKER_CENTRE, 4, {h, h, 0, 0}},
        {host::SPEAKER_SURROUND, 4, {0, 0, h, h}},
        // FL FR FC LFE SL SR
        {host::SPEAKER_LEFT, 6, {1, 0, 0, 0, 0, 0}},
        {host::SPEAKER_RIGHT, 6, {0, 1, 0, 0, 0, 0}},
        {host::SPEAKER_CENTRE, 6, {0, 0, 1, 0, 0, 0}},
        {host::SPEAKER_SURROUND, 6, {0, 0, 0, 0, h, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "feed " << c.feed << ", " << c.channels << " channels");
        host::SpeakerFrame frames[2] = {};
        frames[1][c.feed] = 1;  // the first frame silent: frames do not bleed into each other
        // The -9 is a value no channel should have, so a sample left unwritten fails the check
        // instead of passing for silence.
        std::vector<float> out(2 * c.channels, -9);
        host::place_on_speakers(frames, 2, c.channels, out.data());
        for (unsigned k = 0; k < c.channels; ++k) {
            EXPECT_EQ(out[k], 0.0f) << "channel " << k;
            // The second frame starts at index c.channels: with 4 channels its BL is out[4 + 2].
            // The tolerance takes up rounding in h.
            EXPECT_NEAR(out[c.channels + k], c.want[k], 1e-6) << "channel " << k;
        }
    }
}

// The headroom's gain scales every channel alike.
TEST(SpeakerLayoutTest, TheGainScalesEveryChannel) {
    // All four feeds sound at once, at different levels and one of them negative, so sums and
    // signs are scaled too.
    host::SpeakerFrame frame = {0.25f, 0.5f, -0.75f, 1.0f};
    for (unsigned channels : {4u, 6u}) {
        std::vector<float> whole(channels), scaled(channels);
        host::place_on_speakers(&frame, 1, channels, whole.data());
        // The call above leaves the gain out, so the 0.5 ratio also ties the default gain to 1.
        host::place_on_speakers(&frame, 1, channels, scaled.data(), 0.5f);
        for (unsigned k = 0; k < channels; ++k)
            EXPECT_FLOAT_EQ(scaled[k], 0.5f * whole[k]) << channels << " " << k;
    }
}

TEST(SpeakerLayoutTest, AutoFollowsTheDeviceAndTheRestAreAsAsked) {
    using host::ListenMode;
    struct Case {
        ListenMode asked;
        unsigned device_channels;  // 0: no device
        ListenMode mode;
        unsigned channels;
        const char* label;
    };
    // Auto goes to speakers from 4 channels up and rounds down to a known layout: 5 gives 4.0 and
    // 8 gives 5.1. Speakers asked for by name stay speakers even on a stereo device.
    const Case cases[] = {
        {ListenMode::Auto, 0, ListenMode::Headphones, 2, "headphones"},
        {ListenMode::Auto, 1, ListenMode::Headphones, 2, "headphones"},
        {ListenMode::Auto, 2, ListenMode::Headphones, 2, "headphones"},
        {ListenMode::Auto, 4, ListenMode::Speakers, 4, "speakers 4.0"},
        {ListenMode::Auto, 5, ListenMode::Speakers, 4, "speakers 4.0"},
        {ListenMode::Auto, 6, ListenMode::Speakers, 6, "speakers 5.1"},
        {ListenMode::Auto, 8, ListenMode::Speakers, 6, "speakers 5.1"},
        {ListenMode::Speakers, 2, ListenMode::Speakers, 4, "speakers 4.0"},
        {ListenMode::Speakers, 0, ListenMode::Speakers, 6, "speakers 5.1"},
        {ListenMode::Headphones, 6, ListenMode::Headphones, 2, "headphones"},
        {ListenMode::Card, 6, ListenMode::Card, 2, "card stereo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << int(c.asked) << ", device " << c.device_channels);
        const host::Listening l = host::choose_listening(c.asked, c.device_channels);
        EXPECT_EQ(l.mode, c.mode);
        EXPECT_EQ(l.channels, c.channels);
        EXPECT_EQ(host::listening_label(l), c.label);
        EXPECT_EQ(host::needs_receiver(l.mode), c.mode != ListenMode::Card);
    }
}

}  // namespace
