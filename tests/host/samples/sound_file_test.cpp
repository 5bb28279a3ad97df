/*
 * Checks the sound reader on files and on bytes in memory: a bad source must fail with an error
 * that begins with its quoted name, and a good one must yield the samples it really holds,
 * whatever length its header claims. The file tests go through read_file, which gathers the chunks
 * handed to the callback into one vector, beside the format and the error. The memory test passes
 * a callback of its own and compares the same results.
 */
#include "host/samples/sound_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/sound_bytes.h"
#include "support/temp_files.h"

namespace {

struct Read {
    bool ok = false;
    std::string error;
    host::SoundFormat format;
    std::vector<float> samples;
};

Read read_file(const std::string& path) {
    Read r;
    r.ok = host::read_sound_file(
        path, r.format,
        [&r](const float* f, size_t n, int channels) {
            // n counts frames, not floats, so a chunk spans n * channels values: two stereo frames
            // add 4. Appending keeps the channels interleaved and the chunks in the order they
            // came.
            r.samples.insert(r.samples.end(), f, f + n * size_t(channels));
        },
        r.error);
    return r;
}

std::vector<int16_t> ramp(size_t n) {
    std::vector<int16_t> s(n);
    // The values climb by 7 and wrap at 16 bits: element 0 is -3000, and element 69999 is 486993
    // less 7 * 65536, which is 28241.
    for (size_t i = 0; i < n; ++i) s[i] = int16_t(i * 7 - 3000);
    return s;
}

// What the headers claim is never believed: not the rate, not the length.
TEST(SoundFile, BadFilesAreRefusedWithoutHangingOrAllocating) {
    const std::string fifo = test::temp_path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string error;  // after the quoted path
    };
    const Case cases[] = {
        {fifo, ": not a regular file"},  // would block in open() for ever
        {"/dev/null", ": not a regular file"},
        {::testing::TempDir(), ": Is a directory"},
        {"/nonexistent/x.wav", ": No such file or directory"},
        {test::write_temp_file("fast.wav", test::wav_bytes(200'000'000, 1, ramp(100))),
         ": a rate of 200000000 Hz is outside 1-1000000 Hz"},
        {test::write_temp_file("fastest.wav", test::wav_bytes(2147483647, 1, ramp(100))),
         ": a rate of 2147483647 Hz is outside 1-1000000 Hz"},
        {test::write_temp_file("words.wav", "RIFF but no more than words"), ": "},
    };
    for (const Case& c : cases) {
        const Read r = read_file(c.path);
        EXPECT_FALSE(r.ok) << c.path;
        // rfind from position 0 can match only at the start, so this tests a prefix. The last case
        // asks for no more than the colon after the path and leaves the reason's wording open.
        EXPECT_EQ(r.error.rfind("\"" + c.path + "\"" + c.error, 0), 0u) << r.error;
    }
}

TEST(SoundFile, LengthsClaimedByHeadersAreReadInChunks) {
    const std::vector<int16_t> mono = ramp(70000);  // more than one chunk
    // The claim is 2147483632 bytes, where 70000 samples of 2 bytes take 140000.
    const std::string long_claim =
        test::write_temp_file("long_claim.wav", test::wav_bytes(44100, 1, mono, 0x7FFFFFF0));
    const std::string flac_unknown = test::temp_path("unknown.flac");
    const std::string flac_billions = test::temp_path("billions.flac");
    // In a FLAC header a total of 0 means the length is unknown; 0xFFFFFFFFF, used next, is the
    // most its 36-bit field can hold.
    ASSERT_FALSE(test::flac_with_claimed_length(flac_unknown, 8000, mono, 0).empty());
    ASSERT_FALSE(test::flac_with_claimed_length(flac_billions, 8000, mono, 0xFFFFFFFFFull).empty());
    for (const std::string& path : {long_claim, flac_unknown, flac_billions}) {
        const Read r = read_file(path);
        ASSERT_TRUE(r.ok) << path << ": " << r.error;
        // This has to stop the test on a mismatch, since back() on an empty vector is undefined.
        ASSERT_EQ(r.samples.size(), mono.size()) << path;
        EXPECT_FLOAT_EQ(r.samples.back(), float(mono.back()) / 32768.0f) << path;
    }
    const Read mono_rate = read_file(flac_unknown);
    EXPECT_EQ(mono_rate.format.rate_hz, 8000u);
    EXPECT_EQ(mono_rate.format.channels, 1);
}

TEST(SoundFile, MemoryReadsLikeTheFile) {
    const std::string bytes = test::wav_bytes(22050, 2, {1000, -1000, 2000, -2000});
    host::SoundFormat format;
    std::vector<float> got;
    std::string error;
    ASSERT_TRUE(host::read_sound_memory(
        bytes.data(), bytes.size(), "mem", format,
        [&got](const float* f, size_t n, int c) { got.insert(got.end(), f, f + n * size_t(c)); }, error))
        << error;
    EXPECT_EQ(format.rate_hz, 22050u);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(got.size(), 4u);
    // In the usual WAV layout 20 bytes end right after the format chunk's own 8-byte head, before
    // the rate and any sample.
    EXPECT_FALSE(host::read_sound_memory(
        bytes.data(), 20, "cut", format, [](const float*, size_t, int) {}, error));
    EXPECT_EQ(error.rfind("\"cut\": ", 0), 0u) << error;
}

}  // namespace
