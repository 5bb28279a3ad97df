/*
 * Checks host::convert_to_raw from file to file: inputs, mostly WAV files made with libsndfile, go
 * in, and the bytes written, the report or the error text are compared with values worked out by
 * hand. An output is 32 header bytes, then one unsigned byte per sample. Within a test, settings
 * and paths carry over from step to step, so the order of the steps matters.
 */
#include "host/samples/raw_convert.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "host/samples/raw_sample.h"
#include "support/temp_files.h"

namespace {

using test::temp_path;

// Writes interleaved 16-bit frames as a WAV file.
void write_wav(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not
    // the test that called it.
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    // The count is in frames, not values: 12 values in 2 channels are 6 frames.
    sf_writef_short(f, samples.data(), sf_count_t(samples.size()) / channels);
    sf_close(f);
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so the tests assert the size before they
    // index into the bytes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RawConvertTest, StereoIsMixedDownToUnsignedBytesAfterTheHeader) {
    const std::string in = temp_path("rawconv_stereo.wav"), out = temp_path("rawconv_stereo.raw");
    // Left, right: silence; half scale on both; full scale out of phase (cancels); full scale on
    // one side (a shade under half in the mix, as 32767 is); the extremes on both.
    write_wav(in, 22050, 2, {0, 0, 16384, 16384, 32767, -32767, 32767, 0, -32768, -32768, 32767, 32767});
    host::RawConvertSettings s;
    s.rate_hz = 22050;
    std::string error;
    host::RawConvertReport report;
    ASSERT_TRUE(host::convert_to_raw(in, out, s, error, &report)) << error;
    const std::vector<uint8_t> bytes = read_bytes(out);
    ASSERT_EQ(bytes.size(), 32u + 6);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 32), "srnd raw u8 mono 22050 Hz    \r\n\x1a");
    // Each byte is 128 plus the mix times 127, rounded: half scale adds 63.5, giving 0xC0, while
    // 32767 on one side adds 63.498, giving 0xBF. Full negative scale gives 0x01, not 0x00.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 32, bytes.end()),
              (std::vector<uint8_t>{0x80, 0xC0, 0x80, 0xBF, 0x01, 0xFF}));
    EXPECT_EQ(report.input_channels, 2);
    EXPECT_EQ(report.input_rate_hz, 22050u);
    EXPECT_EQ(report.input_frames, 6u);
    EXPECT_EQ(report.samples_written, 6u);
}

TEST(RawConvertTest, RateIsConvertedAndLengthCutOrPadded) {
    const std::string in = temp_path("rawconv_tone.wav"), out = temp_path("rawconv_tone.raw");
    std::vector<int16_t> tone;
    for (int i = 0; i < 44100; ++i)
        tone.push_back(int16_t(std::lround(8000 * std::sin(2 * std::numbers::pi * 441 * i / 44100.0))));
    write_wav(in, 44100, 1, tone);
    host::RawConvertSettings s;  // 11025 Hz by default
    std::string error;
    ASSERT_TRUE(host::convert_to_raw(in, out, s, error)) << error;
    std::vector<uint8_t> bytes = read_bytes(out);
    ASSERT_EQ(bytes.size(), 32u + 11025);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 25), "srnd raw u8 mono 11025 Hz");
    int rising = 0, top = 0;
    // Leaves out 100 samples at each end, where a resampler lacks neighbours on one side; 33
    // rather than 32 leaves room for bytes[i - 1].
    for (size_t i = 33 + 100; i < bytes.size() - 100; ++i) {
        rising += bytes[i - 1] < 0x80 && bytes[i] >= 0x80;
        top = std::max(top, int(bytes[i]));
    }
    // A period is 11025 / 441 = 25 samples, so 10825 samples hold 433 rising crossings. The peak
    // is 128 + 31 = 159.
    EXPECT_NEAR(rising, 441 * (11025 - 200) / 11025, 2);
    EXPECT_NEAR(top, 128 + 8000 * 127 / 32768, 1);

    s.length = 16384;  // padded with silence
    ASSERT_TRUE(host::convert_to_raw(in, out, s, error)) << error;
    bytes = read_bytes(out);
    ASSERT_EQ(bytes.size(), 32u + 16384);
    EXPECT_EQ(bytes[32 + 11025], 0x80);
    EXPECT_EQ(bytes.back(), 0x80);
    s.length = 100;  // cut
    // Unscaled, this tone peaks near 159, so 0xFE shows that the gain was applied. The 100 samples
    // kept hold four whole periods.
    s.normalize = true;
    ASSERT_TRUE(host::convert_to_raw(in, out, s, error)) << error;
    bytes = read_bytes(out);
    ASSERT_EQ(bytes.size(), 32u + 100);
    EXPECT_GE(*std::max_element(bytes.begin() + 32, bytes.end()), 0xFE);  // the loudest is full scale
}

TEST(RawConvertTest, ErrorsSayWhatAndWhere) {
    std::string error;
    host::RawConvertSettings s;
    const std::string out = temp_path("rawconv_err.raw");
    EXPECT_FALSE(host::convert_to_raw("/nonexistent/in.wav", out, s, error));
    // rfind from position 0 tests for a prefix; the reason after it is not compared.
    EXPECT_EQ(error.rfind("cannot read \"/nonexistent/in.wav\": ", 0), 0u) << error;

    const std::string text = temp_path("rawconv_text.wav");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the converter opens it.
    std::ofstream(text) << "this is not a sound at all, only words in a file that says it is a WAV\n";
    EXPECT_FALSE(host::convert_to_raw(text, out, s, error));
    EXPECT_EQ(error.rfind("cannot read \"" + text + "\": ", 0), 0u) << error;

    const std::string in = temp_path("rawconv_ok.wav");
    write_wav(in, 8000, 1, {1, 2, 3});
    EXPECT_FALSE(host::convert_to_raw(in, "/nonexistent/out.raw", s, error));
    EXPECT_EQ(error, "cannot write \"/nonexistent/out.raw\": No such file or directory");
    s.rate_hz = 500;
    EXPECT_FALSE(host::convert_to_raw(in, out, s, error));
    EXPECT_EQ(error, "rate 500 Hz is outside 1000-96000 Hz");

    // 1000 s at 1 Hz would be 96 million samples at 96 kHz: refused unless cut to a length.
    const std::string slow = temp_path("rawconv_slow.wav");
    write_wav(slow, 1, 1, std::vector<int16_t>(1000, 1000));
    s.rate_hz = 96000;
    EXPECT_FALSE(host::convert_to_raw(slow, out, s, error));
    EXPECT_EQ(error,
              "\"" + slow + "\" would make 96000000 samples at 96000 Hz, more than 33554432 (give --length)");
    s.length = 16384;
    EXPECT_TRUE(host::convert_to_raw(slow, out, s, error)) << error;
    EXPECT_EQ(read_bytes(out).size(), 32u + 16384);
    write_wav(slow, 2'000'000, 1, {1, 2, 3});
    // These settings have just succeeded, so what is refused here is the input's own rate.
    EXPECT_FALSE(host::convert_to_raw(slow, out, s, error));
    EXPECT_EQ(error, "cannot read \"" + slow + "\": a rate of 2000000 Hz is outside 1-1000000 Hz");

    // A write that fails part way is reported.
    EXPECT_FALSE(host::convert_to_raw(in, "/dev/full", host::RawConvertSettings{}, error));
    // /dev/full can be opened but fails each write with ENOSPC, hence "writing" here and "cannot
    // write" for a path that does not open.
    EXPECT_EQ(error, "writing \"/dev/full\": No space left on device");
}

}  // namespace
