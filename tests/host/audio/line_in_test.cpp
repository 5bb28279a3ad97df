#include "host/audio/line_in.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sound_bytes.h"
#include "support/temp_files.h"

namespace {

// A file so short that it comes to no frame at the card's rate plays silence, call after call.
TEST(LineIn, AFileOfNoFramesAtTheCardsRateIsSilence) {
    const std::string one = test::write_temp_file("one.wav", test::wav_bytes(44100, 1, {20000}));
    host::LineInFile line_in;
    std::string error;
    ASSERT_TRUE(line_in.open(one, error)) << error;
    for (int i = 0; i < 3; ++i) {
        float l = 1, r = 1;
        line_in.next(l, r, 5000);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(r, 0.0f);
    }
    float l = 0, r = 0;
    line_in.next(l, r, 44100);  // at its own rate the frame is there
    EXPECT_NEAR(l, 20000 / 32768.0, 1e-4);
    EXPECT_EQ(l, r) << "mono on both sides";
}

TEST(LineIn, BadFilesAreBadInputNamingThem) {
    const std::string empty = test::write_temp_file("empty.wav", test::wav_bytes(8000, 1, {}));
    const std::string fast = test::write_temp_file("fast.wav", test::wav_bytes(200'000'000, 2, {1, 2}));
    struct Case {
        std::string path, error;
    };
    for (const Case& c : {Case{empty, "line-in \"" + empty + "\" holds no sound"},
                          Case{fast, "cannot read line-in \"" + fast + "\": a rate of 200000000 Hz"},
                          Case{"/dev/zero", "cannot read line-in \"/dev/zero\": not a regular file"}}) {
        host::LineInFile line_in;
        std::string error;
        EXPECT_FALSE(line_in.open(c.path, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(line_in.frames(), 0u);
    }
}

// At a card rate far above the file's, only as much of the file is looped as fits the bound.
TEST(LineIn, TheLoopAtTheCardsRateIsBounded) {
    const std::string bytes = test::wav_bytes(1000, 1, std::vector<int16_t>(10000, 16384));  // 10 s
    host::LineInFile line_in(100'000);
    std::string error;
    ASSERT_TRUE(line_in.open_memory(bytes.data(), bytes.size(), "slow", error)) << error;
    float l = 0, r = 0;
    line_in.next(l, r, 1'000'000);  // the whole file would be 10^7 frames
    EXPECT_GT(line_in.loop_frames(), 99'000u);
    EXPECT_LE(line_in.loop_frames(), 100'000u);
    line_in.next(l, r, 1000);
    EXPECT_EQ(line_in.loop_frames(), 10'000u) << "at its own rate all of it";
}

// The card takes the line-in a run of frames at a time: the same frames as one by one, across
// the loop's end and the rate changes between runs.
TEST(LineIn, ARunOfFramesIsTheFramesOneByOne) {
    std::vector<int16_t> samples;
    for (int i = 0; i < 14; ++i) samples.push_back(int16_t(i * 2000 - 13000));  // 7 stereo frames
    const std::string bytes = test::wav_bytes(8000, 2, samples);
    host::LineInFile by_run, by_frame;
    std::string error;
    ASSERT_TRUE(by_run.open_memory(bytes.data(), bytes.size(), "run", error)) << error;
    ASSERT_TRUE(by_frame.open_memory(bytes.data(), bytes.size(), "frame", error)) << error;
    struct Run {
        size_t frames;
        uint32_t rate_hz;
    };
    for (const Run& run : {Run{1, 8000}, Run{3, 8000}, Run{10, 8000}, Run{0, 8000}, Run{5, 16000},
                           Run{20, 16000}, Run{4, 8000}, Run{2, 0}, Run{9, 8000}}) {
        SCOPED_TRACE(::testing::Message() << run.frames << " frames at " << run.rate_hz << " Hz");
        std::vector<float> left(run.frames, 9.0f), right(run.frames, 9.0f);
        by_run.next(left.data(), right.data(), run.frames, run.rate_hz);
        for (size_t i = 0; i < run.frames; ++i) {
            float l = 9.0f, r = 9.0f;
            by_frame.next(l, r, run.rate_hz);
            ASSERT_EQ(left[i], l) << i;
            ASSERT_EQ(right[i], r) << i;
        }
    }
}

}  // namespace
