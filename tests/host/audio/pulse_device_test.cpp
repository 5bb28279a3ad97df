// The audio device through SDL2's PulseAudio backend into a real server of the test's own
// (support/pulse_server.h), its null sink's monitor recorded with parec: each channel written (a
// level of its own) arrives on the sink's channel of the same name, whatever order the sink keeps
// them in, and on no other. Skipped, saying why, only where PulseAudio cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/device.h"
#include "host/audio/pacer.h"
#include "support/pulse_server.h"
#include "support/temp_files.h"

namespace {

constexpr uint32_t CARD_RATE_HZ = 11048;
// A level of its own for each channel, no one of them the mean of others: a steady level comes
// through the resampler as it is, and a dropped stretch (a loaded machine) leaves it so.
constexpr float LEVELS[] = {0.11f, 0.23f, 0.37f, 0.43f, 0.59f, 0.71f};

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    return parts;
}

TEST(PulseDeviceTest, EachChannelArrivesWhereSdlsOrderAndTheSinksMapSay) {
    test::PulseServer server;
    if (!server.running()) GTEST_SKIP() << "PulseAudio cannot start here: " << server.why_not();
    struct Case {
        const char* sink;
        unsigned channels;  // the sink's
        const char* sink_map;
        unsigned written;  // the device's channels
        // Where SDL's order puts each of them, as PulseAudio names the speakers.
        std::vector<std::string> sdl_channels;
    };
    const Case cases[] = {
        {test::PulseServer::STEREO_SINK, 2, "front-left,front-right", 2, {"front-left", "front-right"}},
        {test::PulseServer::SURROUND_SINK,
         6,
         test::PulseServer::SURROUND_MAP,
         6,
         {"front-left", "front-right", "front-center", "lfe", "rear-left", "rear-right"}},
        // Quad, FL FR BL BR: the rear pair, not the centre and the LFE.
        {test::PulseServer::SURROUND_SINK,
         6,
         test::PulseServer::SURROUND_MAP,
         4,
         {"front-left", "front-right", "rear-left", "rear-right"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << " channels into " << c.sink);
        const test::PulseClientEnvironment client(server, c.sink);
        const std::string recording = test::temp_path(std::string(c.sink) + ".f32");
        ASSERT_TRUE(server.start_recording(c.sink, c.channels, c.sink_map, recording));
        {
            host::AudioDevice device;
            std::string error;
            ASSERT_TRUE(device.open("", c.written, error)) << error;
            // A second and a half of the levels, written as a run writes them: everything up to
            // now, a lead before each pull of the device (host/audio/pacer.h).
            std::vector<float> frames;
            const auto start = std::chrono::steady_clock::now();
            size_t written = 0;
            while (written < CARD_RATE_HZ * 3 / 2) {
                const emu::TimeNs in = device.next_pull_in_ns(host::LEAD_NS + 1'000'000);
                std::this_thread::sleep_for(
                    std::chrono::nanoseconds(in < 0 ? device.period_ns() : in - host::LEAD_NS));
                const auto upto =
                    size_t(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() *
                           CARD_RATE_HZ);
                frames.clear();
                for (size_t i = written; i < upto; ++i)
                    for (unsigned k = 0; k < c.written; ++k) frames.push_back(LEVELS[k]);
                device.write(frames.data(), upto - written, CARD_RATE_HZ);
                written = upto;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // what is on its way
            device.close();
        }
        server.stop_recording();

        const std::string raw = test::read_whole_file(recording);
        std::vector<float> heard(raw.size() / sizeof(float));
        std::memcpy(heard.data(), raw.data(), heard.size() * sizeof(float));
        const size_t frames = heard.size() / c.channels;
        const std::vector<std::string> sink_channels = split(c.sink_map, ',');
        ASSERT_EQ(sink_channels.size(), c.channels);
        // Each channel's level over the frames that sound (a loaded machine may leave gaps, the
        // writer woken too late for a pull), from 100 ms after the first.
        size_t first = 0;
        auto sounds = [&](size_t f) {
            for (unsigned k = 0; k < c.channels; ++k)
                if (heard[f * c.channels + k] != 0.0f) return true;
            return false;
        };
        while (first < frames && !sounds(first)) ++first;
        first += test::PulseServer::RATE_HZ / 10;
        ASSERT_LT(first + test::PulseServer::RATE_HZ / 2, frames) << "the monitor heard too little";
        for (unsigned at = 0; at < c.channels; ++at) {
            SCOPED_TRACE("the sink's " + sink_channels[at]);
            std::vector<float> levels;
            for (size_t f = first; f < frames; ++f)
                if (sounds(f)) levels.push_back(heard[f * c.channels + at]);
            ASSERT_GT(levels.size(), test::PulseServer::RATE_HZ / 4);
            std::nth_element(levels.begin(), levels.begin() + ptrdiff_t(levels.size() / 2), levels.end());
            const float level = levels[levels.size() / 2];
            // The channel of the speaker's name, or none: a sink channel no written one is for stays
            // silent.
            const auto meant = std::find(c.sdl_channels.begin(), c.sdl_channels.end(), sink_channels[at]);
            const float want = meant == c.sdl_channels.end() ? 0.0f : LEVELS[meant - c.sdl_channels.begin()];
            EXPECT_NEAR(level, want, 2e-3) << "SDL's channel " << (meant - c.sdl_channels.begin());
        }
    }
}

}  // namespace
