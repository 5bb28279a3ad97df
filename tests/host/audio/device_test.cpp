#include "host/audio/device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/setup.h"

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
