// The audio device through SDL2's PulseAudio backend into a real server of the test's own
// (support/pulse_server.h), its null sink's monitor recorded with parec: each channel written
// arrives on the sink's channel of the same name, whatever order the sink keeps them in. Skipped,
// saying why, only where PulseAudio cannot start.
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
// A tone of its own for each channel, none a harmonic of another.
constexpr double TONES_HZ[] = {310, 530, 770, 1130, 1370, 1730};

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    return parts;
}

// The amplitude of `hz` in channel `channel` of interleaved frames [first, first + count), through
// a Hann window (so that the other channels' tones, some hundred Hz away, do not leak in).
double amplitude(const std::vector<float>& frames, unsigned channels, unsigned channel, size_t first,
                 size_t count, double hz, double rate) {
    double re = 0, im = 0, weight = 0;
    for (size_t i = 0; i < count; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(count));
        const double x = hann * frames[(first + i) * channels + channel];
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        re += x * std::cos(w), im += x * std::sin(w), weight += hann;
    }
    return 2 * std::hypot(re, im) / weight;
}

TEST(PulseDeviceTest, EachChannelArrivesWhereSdlsOrderAndTheSinksMapSay) {
    test::PulseServer server;
    if (!server.running()) GTEST_SKIP() << "PulseAudio cannot start here: " << server.why_not();
    struct Case {
        const char* sink;
        unsigned channels;
        const char* sink_map;
        // What SDL's PulseAudio backend calls the channels it is given, in SDL's order.
        std::vector<std::string> sdl_channels;
    };
    const Case cases[] = {
        {test::PulseServer::STEREO_SINK, 2, "front-left,front-right", {"front-left", "front-right"}},
        {test::PulseServer::SURROUND_SINK,
         6,
         test::PulseServer::SURROUND_MAP,
         {"front-left", "front-right", "front-center", "lfe", "rear-left", "rear-right"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sink);
        const test::PulseClientEnvironment client(server, c.sink);
        const std::string recording = test::temp_path(std::string(c.sink) + ".f32");
        ASSERT_TRUE(server.start_recording(c.sink, c.channels, c.sink_map, recording));
        {
            host::AudioDevice device;
            std::string error;
            ASSERT_TRUE(device.open("", c.channels, error)) << error;
            // A second and a half of the tones, written as a run writes them: everything up to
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
                    for (unsigned k = 0; k < c.channels; ++k)
                        frames.push_back(0.25f * float(std::sin(2 * std::numbers::pi * TONES_HZ[k] *
                                                                double(i) / CARD_RATE_HZ)));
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
        // In 100 ms windows: the best of them for each channel, so that a gap a loaded machine may
        // leave (the writer woke late) does not count.
        const size_t window = test::PulseServer::RATE_HZ / 10;
        ASSERT_GE(frames, 5 * window) << "the monitor heard too little";
        for (unsigned at = 0; at < c.channels; ++at) {
            SCOPED_TRACE("the sink's " + sink_channels[at]);
            std::vector<double> best(c.channels);
            for (size_t first = 0; first + window <= frames; first += window / 2) {
                std::vector<double> a(c.channels);
                for (unsigned k = 0; k < c.channels; ++k)
                    a[k] = amplitude(heard, c.channels, at, first, window, TONES_HZ[k],
                                     test::PulseServer::RATE_HZ);
                if (*std::max_element(a.begin(), a.end()) > *std::max_element(best.begin(), best.end()))
                    best = a;
            }
            const auto loudest = unsigned(std::max_element(best.begin(), best.end()) - best.begin());
            EXPECT_EQ(c.sdl_channels[loudest], sink_channels[at]) << "SDL's channel " << loudest;
            EXPECT_NEAR(best[loudest], 0.25, 0.01);  // as written, resampled
            for (unsigned k = 0; k < c.channels; ++k) {
                if (k != loudest) {
                    EXPECT_LT(best[k], 0.25 * 1e-3) << "SDL's channel " << k << " leaks in";
                }
            }
        }
    }
}

}  // namespace
