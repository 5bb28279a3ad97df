#include "host/audio/device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/setup.h"
#include "support/srnd_process.h"

namespace {

// SDL picks its driver from SDL_AUDIODRIVER; each test names one and puts the old value back.
class AudioDriver {
  public:
    explicit AudioDriver(const char* name) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old, had_ = true;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        if (had_)
            setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

  private:
    std::string old_;
    bool had_ = false;
};

// The pacer's clock: where the callback's next pull falls, never nearer than asked.
TEST(AudioDeviceTest, TheNextPullIsForeseenFromThePullsSoFar) {
    AudioDriver dummy("dummy");
    host::AudioDevice device;
    EXPECT_LT(device.next_pull_in_ns(0), 0);  // nothing opened, nothing pulled
    std::string error;
    ASSERT_TRUE(device.open(error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // several pulls
    const emu::TimeNs period = device.period_ns();
    for (const emu::TimeNs at_least : {emu::TimeNs(0), period / 2, 3 * period}) {
        const emu::TimeNs in = device.next_pull_in_ns(at_least);
        EXPECT_GE(in, at_least);
        // The dummy driver pulls a little faster than the period; a loaded machine may delay a pull.
        EXPECT_LE(in, at_least + 2 * period);
    }
    device.close();
}

// SDL's dummy driver runs a real callback thread that throws the sound away.
TEST(AudioDeviceTest, CallbackDrainsTheRingAndThenPlaysSilence) {
    AudioDriver dummy("dummy");
    host::AudioDevice device;
    std::string error;
    ASSERT_TRUE(device.open(error)) << error;
    EXPECT_GT(device.rate_hz(), 0u);
    EXPECT_GT(device.period_frames(), 0u);
    EXPECT_GT(device.period_ns(), 0);
    // A whole second at once is far more than the small ring holds: the excess is dropped.
    std::vector<float> second(2 * 11025, 0.03f);
    device.write(second.data(), 11025, 11025);
    EXPECT_GT(device.dropped_frames(), 0u);
    EXPECT_LT(device.dropped_frames(), uint64_t(device.rate_hz()));
    // The callback empties the ring and goes on with silence (waiting at most a few seconds for it).
    for (int i = 0; i < 300 && device.underrun_frames() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(device.underrun_frames(), 0u);
    device.close();
    EXPECT_FALSE(device.is_open());
    device.write(second.data(), 100, 11025);  // closed: nothing happens
}

// Each channel its own level: the callback gets them in the order written, for every layout's count;
// quad goes to SDL as 5.1 with a silent centre and LFE (FL FR BL BR as FL FR FC LFE BL BR).
TEST(AudioDeviceTest, FramesOfTwoFourAndSixChannelsReachTheCallbackInOrder) {
    AudioDriver dummy("dummy");
    struct Case {
        unsigned channels;
        std::vector<float> at_sdl;  // what SDL gets of channel k's level 0.1 (k + 1)
    };
    const Case cases[] = {
        {2, {0.1f, 0.2f}}, {4, {0.1f, 0.2f, 0, 0, 0.3f, 0.4f}}, {6, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels");
        const unsigned channels = c.channels;
        const size_t sdl = c.at_sdl.size();
        host::AudioDevice device;
        std::atomic<bool> seen{false};
        std::vector<float> first_sounding(sdl);
        device.on_callback = [&](const float* frames, size_t count) {
            for (size_t i = 0; i < count && !seen; ++i)
                if (frames[i * sdl] != 0) {
                    std::copy_n(frames + i * sdl, sdl, first_sounding.begin());
                    seen = true;
                }
        };
        std::string error;
        ASSERT_TRUE(device.open("", channels, error)) << error;
        EXPECT_EQ(device.channels(), channels);
        EXPECT_EQ(device.sdl_channels(), sdl);
        std::vector<float> frames(size_t(channels) * 2000);
        for (size_t i = 0; i < frames.size(); ++i) frames[i] = 0.1f * float(i % channels + 1);
        device.write(frames.data(), 2000, 11025);
        for (int i = 0; i < 300 && !seen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        device.close();
        ASSERT_TRUE(seen);
        for (size_t k = 0; k < sdl; ++k) EXPECT_NEAR(first_sounding[k], c.at_sdl[k], 1e-3) << k;
    }
}

// SDL's dummy driver pulls a period every whole number of milliseconds (and a little), faster than
// the device's rate says: the frames are resampled to the pace the pulls really take them at, or
// the ring would run dry every few pulls. Fed as a real-time run feeds it, the stretch follows the
// pulls' own rate, and the ring's level stays near a period.
TEST(AudioDeviceTest, TheFramesFollowTheRateTheDeviceReallyPullsAt) {
    AudioDriver dummy("dummy");
    host::AudioDevice device;
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> pulls;
    device.on_callback = [&](const float*, size_t) {
        std::lock_guard<std::mutex> g(lock);
        pulls.push_back(std::chrono::steady_clock::now());
    };
    std::string error;
    ASSERT_TRUE(device.open(error)) << error;
    const auto start = std::chrono::steady_clock::now();
    std::vector<float> frames;
    int64_t written = 0;  // card frames
    for (auto at = start; at - start < std::chrono::milliseconds(1500); at += std::chrono::milliseconds(5)) {
        std::this_thread::sleep_until(at);
        const int64_t upto =
            (std::chrono::steady_clock::now() - start) / std::chrono::nanoseconds(1) * 11025 / 1'000'000'000;
        frames.assign(size_t(2 * (upto - written)), 0.1f);
        device.write(frames.data(), size_t(upto - written), 11025);
        written = upto;
    }
    const double stretch = device.stretch();
    device.close();
    std::lock_guard<std::mutex> g(lock);
    ASSERT_GT(pulls.size(), 20u);
    // The pulls' own rate over the same pulls the device measures: from the last one that came
    // after a pause (a gap of two periods or more: a loaded machine) on.
    size_t first = 0;
    for (size_t k = 1; k < pulls.size(); ++k)
        if (pulls[k] - pulls[k - 1] >= std::chrono::nanoseconds(2 * device.period_ns())) first = k;
    ASSERT_GT(pulls.size() - first, 10u) << "the machine is too busy for the dummy driver to keep its pace";
    const double seconds = std::chrono::duration<double>(pulls.back() - pulls[first]).count();
    const double pulled_hz = double(pulls.size() - 1 - first) * device.period_frames() / seconds;
    // Within the ring's nudge (1%) and a pull that came while the stretch was read.
    EXPECT_NEAR(stretch, pulled_hz / device.rate_hz(), 0.02);
}

// --audio-device=list prints SDL's names one a line and ends; a name SDL does not know is bad input.
TEST(AudioDeviceTest, DevicesAreListedAndAnUnknownNameIsBadInput) {
    AudioDriver dummy("dummy");
    host::AudioDevice sdl;
    std::string error;
    ASSERT_TRUE(sdl.start_sdl(error)) << error;
    std::string want;
    for (const std::string& name : sdl.output_names()) want += name + "\n";
    sdl.close();
    const test::SrndRun list = test::run_srnd({"--audio-device=list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, want);
    EXPECT_EQ(list.err, "");

    const test::SrndRun unknown =
        test::run_srnd({"--clock=real", "--audio-device=No Such Device", "--", "-K"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err,
              "srnd: --audio-device: no output device is called \"No Such Device\" (--audio-device=list "
              "shows them)\n");
    EXPECT_EQ(unknown.out, "");
}

// An empty list is said on standard error; standard output, which a script reads, stays empty.
TEST(AudioDeviceTest, AnEmptyListSaysThereIsNoDevice) {
    AudioDriver alsa("alsa");
    // ALSA with a configuration that defines no device at all, whatever this machine has.
    const std::string empty_config = test::write_temp_file("asound.conf", "");
    setenv("ALSA_CONFIG_PATH", empty_config.c_str(), 1);
    const test::SrndRun list = test::run_srnd({"--audio-device=list"});
    unsetenv("ALSA_CONFIG_PATH");
    if (list.status == 1) GTEST_SKIP() << "SDL's ALSA driver does not start here: " << list.err;
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(list.err, "srnd: no audio device (SDL's alsa driver lists none)\n");
}

TEST(AudioDeviceTest, NoDeviceIsSaidOnceAndTheRunGoesOnSilent) {
    AudioDriver none("no-such-driver");
    host::AudioDevice device;
    std::string error;
    EXPECT_FALSE(device.open(error));
    EXPECT_FALSE(error.empty());

    host::AudioOptions o;  // --audio=auto
    std::FILE* notices = std::tmpfile();
    auto fanout = host::make_audio_fanout(o, true, error, notices);
    ASSERT_TRUE(fanout);
    EXPECT_EQ(fanout->device(), nullptr);
    const std::vector<int16_t> frames(512, 100);
    fanout->write(frames.data(), 256, 11025);
    std::rewind(notices);
    char line[256] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, notices));
    EXPECT_EQ(std::string(line).rfind("srnd: no audio device (", 0), 0u) << line;
    EXPECT_NE(std::string(line).find("); going on without sound\n"), std::string::npos) << line;
    EXPECT_FALSE(std::fgets(line, sizeof line, notices));  // one line only
    std::fclose(notices);

    o.audio = host::AudioMode::None;  // asked for no device: nothing said
    notices = std::tmpfile();
    ASSERT_TRUE(host::make_audio_fanout(o, true, error, notices));
    EXPECT_EQ(std::ftell(notices), 0);
    std::fclose(notices);
}

}  // namespace
