/*
 * Checks host::WavWriter by recording short pieces of sound and reading the results back, through
 * libsndfile for the decoded samples and as raw bytes where the header matters. The usual path is
 * open() with a path and channel count, one or more write() calls that each bring their own rate,
 * close(), and then read_wav() on the final path. The first write settles the file's rate, and
 * close() puts the recording in place, so tests of a recording in progress look at temp_path()
 * instead. Failures come back through the error string of open() or close(), not from write().
 */
#include "host/audio/wav_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_files.h"

namespace {

struct WavContents {
    bool ok = false;
    SF_INFO info{};
    std::vector<int16_t> samples;
};

// Leaves ok false both when libsndfile cannot open the file and when fewer frames arrive than its
// info reports, so callers check ok before they trust the rest.
WavContents read_wav(const std::string& path) {
    WavContents w;
    // libsndfile wants the format field zero when it opens a file for reading; the
    // value-initialised info takes care of that.
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &w.info);
    if (!f) return w;
    // The vector holds interleaved samples while sf_readf_short counts frames: 3000 stereo frames
    // need 6000 elements.
    w.samples.resize(size_t(w.info.frames * w.info.channels));
    w.ok = sf_readf_short(f, w.samples.data(), w.info.frames) == w.info.frames;
    sf_close(f);
    return w;
}

using test::temp_path;

TEST(WavWriterTest, StereoFramesComeBackExactly) {
    const std::string path = temp_path("wav_writer_stereo.wav");
    std::vector<int16_t> frames;
    for (int i = 0; i < 3000; ++i) {
        // The left channel climbs from -16000 to 16989 and so stays inside int16_t, while the
        // right one alternates between both extremes. Swapped channels, lost frames or a wrong
        // sign would all show in the comparison.
        frames.push_back(int16_t(i * 11 - 16000));
        frames.push_back(int16_t(i % 2 ? -32768 : 32767));
    }
    host::WavWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path, 2, error)) << error;
    w.write(frames.data(), 1000, 11048);
    // The offset is in samples and the count in frames: 2000 samples in is frame 1000, where the
    // first call stopped. The two calls must join without a gap or a repeat.
    w.write(frames.data() + 2000, 2000, 11048);
    ASSERT_TRUE(w.close(error)) << error;
    const WavContents back = read_wav(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.info.samplerate, 11048);
    EXPECT_EQ(back.info.channels, 2);
    EXPECT_EQ(back.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(back.samples, frames);
}

TEST(WavWriterTest, FourFloatChannelsAreRoundedAndClipped) {
    const std::string path = temp_path("wav_writer_four.wav");
    const std::vector<float> frames{0.5f, -0.25f, 1.5f, -2.0f, 0.0f, 1.0f / 32768, -1.0f, 0.999f};
    host::WavWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path, 4, error)) << error;
    w.write(frames.data(), 2, 22050);
    ASSERT_TRUE(w.close(error)) << error;
    const WavContents back = read_wav(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.info.channels, 4);
    // Each value is the float times 32768: 0.5 gives 16384 and 0.999 gives 32735.23, rounded to
    // 32735. 1.5 and -2.0 lie outside the range and stop at its ends.
    EXPECT_EQ(back.samples, (std::vector<int16_t>{16384, -8192, 32767, -32768, 0, 1, -32768, 32735}));
}

// Float samples round as lround does (half away from zero) and clip, whichever way they are
// converted (eight at a time, or one by one at a call's end): the halves and the floats next to
// them at every magnitude, where a rounding done by adding a half in float would be a step off.
TEST(WavWriterTest, FloatSamplesRoundHalfAwayFromZeroAtEveryMagnitude) {
    std::vector<float> samples;
    // Visits 0, 1, 2, 3, 4, 9, 19 and so on up to 20479, which gives 17 magnitudes, each with both
    // signs and four samples.
    for (double whole = 0; whole < 32768; whole = whole < 4 ? whole + 1 : whole * 2 + 1)
        for (double sign : {1.0, -1.0}) {
            // The value is exact in float: whole + 0.5 needs few bits, and dividing by 32768 only
            // changes the exponent. The sample is therefore a true tie.
            const auto half = float(sign * (whole + 0.5) / 32768);
            // The neighbour towards zero must round down and the other one up, whatever the sign,
            // since 2 * half always points away from zero. Just below 0.5, adding 0.5 in float
            // would already give 1.0, yet the right result is 0.
            samples.insert(samples.end(), {half, std::nextafter(half, 0.0f), std::nextafter(half, 2 * half),
                                           float(sign * whole / 32768)});
        }
    samples.insert(samples.end(),
                   {32767.5f / 32768, -32768.5f / 32768, 1e30f, -1e30f, INFINITY, -INFINITY, NAN});
    std::vector<int16_t> expected;
    for (float x : samples) {
        // Clamping before lround keeps infinities and huge values within int16_t. NaN needs its
        // own branch because it would pass through clamp unchanged; the writer is expected to turn
        // it into -32768.
        const double v = std::isnan(x) ? -32768 : std::clamp(double(x) * 32768, -32768.0, 32767.0);
        expected.push_back(int16_t(std::lround(v)));
    }
    // There are 143 samples, so the second call gets 143 down to 136 of them and leaves 7 down to
    // 0 after the groups of eight. At 3, for example, the calls take 3 and 140 samples, and 140
    // leaves a tail of 4. The first pass also covers a write of no frames.
    for (size_t at = 0; at < 8; ++at) {  // every length of the tail
        SCOPED_TRACE(at);
        const std::string path = temp_path("wav_writer_rounding.wav");
        host::WavWriter w;
        std::string error;
        ASSERT_TRUE(w.open(path, 1, error)) << error;
        w.write(samples.data(), at, 22050);
        w.write(samples.data() + at, samples.size() - at, 22050);
        ASSERT_TRUE(w.close(error)) << error;
        const WavContents back = read_wav(path);
        ASSERT_TRUE(back.ok);
        ASSERT_EQ(back.samples.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(back.samples[i], expected[i]) << "sample " << i << " = " << samples[i] * 32768;
    }
}

TEST(WavWriterTest, LaterRateIsConvertedToTheFirst) {
    const std::string path = temp_path("wav_writer_rates.wav");
    host::WavWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path, 2, error)) << error;
    const std::vector<int16_t> silence(2 * 22050, 0);
    w.write(silence.data(), 11025, 11025);  // one second at 11025 Hz
    // Then one second of a 1 kHz tone at 22050 Hz: it must stay one second of 1 kHz.
    std::vector<int16_t> tone;
    for (int i = 0; i < 22050; ++i) {
        const auto s = int16_t(std::lround(10000 * std::sin(2 * std::numbers::pi * 1000 * i / 22050.0)));
        tone.push_back(s);
        tone.push_back(s);
    }
    w.write(tone.data(), 22050, 22050);
    ASSERT_TRUE(w.close(error)) << error;
    const WavContents back = read_wav(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.info.samplerate, 11025);
    // 11025 frames of silence plus 22050 tone frames halved to 11025. Without conversion there
    // would be 33075; the tolerance leaves room for rounding at the ends.
    EXPECT_NEAR(double(back.info.frames), 22050, 2);
    // Counts upward zero crossings in the left channel, one for each cycle, so a second of 1 kHz
    // gives about 1000. The count starts ten frames into the tone to keep clear of the change from
    // silence.
    int rising = 0;
    for (size_t i = 11025 + 10; i < size_t(back.info.frames); ++i)
        rising += back.samples[2 * (i - 1)] < 0 && back.samples[2 * i] >= 0;
    EXPECT_NEAR(rising, 1000, 2);
}

TEST(WavWriterTest, FileWithoutFramesIsAnEmptyWav) {
    const std::string path = temp_path("wav_writer_empty.wav");
    {
        host::WavWriter w;
        std::string error;
        ASSERT_TRUE(w.open(path, 4, error)) << error;
        ASSERT_TRUE(w.close(error)) << error;
    }
    const WavContents back = read_wav(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.info.frames, 0);
    EXPECT_EQ(back.info.channels, 4);
    // No write ever supplied a rate, so the header has to carry the default one.
    EXPECT_EQ(back.info.samplerate, int(host::WavWriter::DEFAULT_RATE_HZ));
}

TEST(WavWriterTest, FailuresNameThePathAndTheReason) {
    // The same writer serves all three attempts, so a failed open() must leave it fit to be opened
    // again.
    host::WavWriter w;
    std::string error;
    EXPECT_FALSE(w.open("/nonexistent-dir/x.wav", 2, error));
    EXPECT_EQ(error, "cannot write \"/nonexistent-dir/x.wav\": No such file or directory");
    EXPECT_FALSE(w.open(test::temp_dir(), 2, error));  // a folder
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
    // A device that takes nothing: the failure is reported when the file is closed.
    ASSERT_TRUE(w.open("/dev/full", 2, error)) << error;
    const std::vector<int16_t> frames(2 * 10000, 1);
    w.write(frames.data(), 10000, 11025);
    EXPECT_FALSE(w.close(error));
    // rfind with position 0 can match only at the start, which makes this a test of the prefix.
    EXPECT_EQ(error.rfind("writing \"/dev/full\": ", 0), 0u) << error;
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}

// Nothing is put in place before close(): a recording dropped half way leaves the old file alone.
TEST(WavWriterTest, ARecordingNotClosedLeavesTheFileAsItWas) {
    const std::string path = test::write_temp_file("kept.wav", "an older recording");
    std::string temp;
    {
        host::WavWriter w;
        std::string error;
        ASSERT_TRUE(w.open(path, 2, error)) << error;
        // Kept in a string outside the block because the name is needed after the writer is gone.
        temp = w.temp_path();
        const std::vector<int16_t> frames(2 * 40000, 7);
        // The block ends without close(), so the destructor alone has to discard the temporary
        // file.
        w.write(frames.data(), 40000, 11025);
    }
    EXPECT_EQ(test::read_whole_file(path), "an older recording");
    EXPECT_FALSE(std::filesystem::exists(temp));
}

// While it is written the file plays up to what has been written: after each buffer's worth, and
// after a second of wall time however little came.
TEST(WavWriterTest, TheHeaderIsKeptValidWhileWriting) {
    const std::string path = temp_path("wav_writer_live.wav");
    host::WavWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path, 2, error)) << error;
    const std::vector<int16_t> frames(2 * 40000, 100);
    w.write(frames.data(), 40000, 22050);  // 160 KB: written in buffers
    WavContents live = read_wav(w.temp_path());
    ASSERT_TRUE(live.ok);
    EXPECT_EQ(live.info.samplerate, 22050);
    // A stereo frame takes 4 bytes, so at most one buffer's worth of frames, BUFFER_BYTES / 4, may
    // still be waiting in memory.
    EXPECT_GE(live.info.frames, 40000 - sf_count_t(host::WavWriter::BUFFER_BYTES / 4));
    EXPECT_LE(live.info.frames, 40000);

    const sf_count_t before = live.info.frames;
    std::this_thread::sleep_for(host::WavWriter::MAX_HOLD + std::chrono::milliseconds(100));
    // The hold time has run out by now, so the file must show these ten frames together with
    // whatever was still held back: 40010 in all.
    w.write(frames.data(), 10, 22050);  // a trickle, held no longer than a second
    live = read_wav(w.temp_path());
    ASSERT_TRUE(live.ok);
    EXPECT_EQ(live.info.frames, 40010);
    EXPECT_GT(live.info.frames, before);
    ASSERT_TRUE(w.close(error)) << error;
    EXPECT_EQ(read_wav(path).info.frames, 40010);
}

// The canonical 16-bit PCM header, little-endian: what every reader takes.
std::string expected_header(uint16_t channels, uint32_t rate, uint32_t riff_bytes, uint32_t data_bytes) {
    std::string h;
    // Appends the lowest byte first: 44100 is 0xAC44 and becomes 44 AC 00 00.
    auto le = [&h](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h += char(v >> (8 * i));
    };
    h += "RIFF";
    // Counts everything after the first eight bytes. The header is 44 bytes long, so callers pass
    // 36 plus the data length.
    le(riff_bytes, 4);
    h += "WAVEfmt ";
    le(16, 4);
    le(1, 2);
    le(channels, 2);
    le(rate, 4);
    le(rate * channels * 2, 4);
    le(channels * 2u, 2);
    le(16, 2);
    h += "data";
    le(data_bytes, 4);
    return h;
}

TEST(WavWriterTest, AFileEndsWithItsLengthsAndAStreamKeepsTheFirstHeader) {
    const std::vector<int16_t> frames{1, -2, 3, -4, 0x1234, -0x1234};  // three stereo frames
    // Takes the samples as they lie in memory, which matches the file's byte order on a
    // little-endian host.
    const std::string samples(reinterpret_cast<const char*>(frames.data()), frames.size() * 2);
    std::string error;

    const std::string path = temp_path("wav_writer_bytes.wav");
    {
        host::WavWriter w;
        ASSERT_TRUE(w.open(path, 2, error)) << error;
        w.write(frames.data(), 3, 44100);
        ASSERT_TRUE(w.close(error)) << error;
    }
    EXPECT_EQ(test::read_whole_file(path), expected_header(2, 44100, 36 + 12, 12) + samples);

    // A FIFO cannot be seeked: the reader gets the header with no lengths, then the frames.
    const std::string fifo = temp_path("wav_writer_fifo.wav");
    // mkfifo fails if the name already exists, for instance from an earlier run.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string streamed;
    // Opening a FIFO normally waits for the other end, so reader and writer need separate threads.
    std::thread reader([&] { streamed = test::read_whole_file(fifo); });
    {
        host::WavWriter w;
        if (w.open(fifo, 2, error)) {
            w.write(frames.data(), 3, 44100);
            EXPECT_TRUE(w.close(error)) << error;
        } else {
            ADD_FAILURE() << error;
            // If the writer never opened the FIFO, the reader would wait forever and join() would
            // hang. Opening and closing the write end here gives it an end of file.
            std::ofstream{fifo};  // lets the reader finish
        }
    }
    // The reader finishes once the writer's end is closed, and only after the join may streamed be
    // read.
    reader.join();
    EXPECT_EQ(streamed, expected_header(2, 44100, 36, 0) + samples);
}

// A 4.0 or 5.1 recording says which speaker each channel is for: WAVE_FORMAT_EXTENSIBLE with its
// channel mask, byte for byte, also when the file is written behind (its header rewritten by the
// writing thread), and libsndfile reads the speakers back in SDL's order.
TEST(WavWriterTest, SpeakerLayoutsCarryTheirChannelMask) {
    struct Case {
        unsigned channels;
        uint32_t mask;
        std::vector<int> speakers;  // as libsndfile names them
        bool behind;
    };
    const Case cases[] = {
        {4,
         host::WAV_MASK_QUAD,
         {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT},
         false},
        {6,
         host::WAV_MASK_5_1,
         {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
          SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT},
         false},
        {6,
         host::WAV_MASK_5_1,
         {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
          SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels" << (c.behind ? ", written behind" : ""));
        const std::string path = temp_path("wav_writer_mask.wav");
        std::vector<int16_t> frames(c.channels * 3);
        // For i = 0 the unsigned sum wraps, and the cast brings it back to -700; the samples then
        // rise in steps of 100.
        for (size_t i = 0; i < frames.size(); ++i) frames[i] = int16_t(100 * i - 700);
        std::string error;
        {
            host::WavWriter w;
            ASSERT_TRUE(w.open(path, c.channels, error, c.mask)) << error;
            // Chosen after open() and before the first write; the bytes in the file must be the
            // same either way.
            if (c.behind) w.write_behind();
            w.write(frames.data(), 3, 11048);
            ASSERT_TRUE(w.close(error)) << error;
        }
        std::string h;
        auto le = [&h](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) h += char(v >> (8 * i));
        };
        const uint32_t data = uint32_t(frames.size() * 2);
        h += "RIFF";
        // This header is 68 bytes long, 60 of them after the first eight. Three quad frames add 24
        // bytes, giving 84.
        le(60 + data, 4);
        h += "WAVEfmt ";
        // The 16 bytes of the plain format, a 2-byte extension size and the 22-byte extension
        // itself.
        le(40, 4);
        le(0xFFFE, 2);
        le(c.channels, 2);
        le(11048, 4);
        le(11048 * c.channels * 2, 4);
        le(c.channels * 2, 2);
        le(16, 2);
        le(22, 2);
        le(16, 2);
        le(c.mask, 4);
        // The explicit length is needed because the bytes contain zeros; without it the string
        // would end after the first byte.
        h += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
        h += "data";
        le(data, 4);
        EXPECT_EQ(test::read_whole_file(path),
                  h + std::string(reinterpret_cast<const char*>(frames.data()), frames.size() * 2));

        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        std::vector<int> map(c.channels);
        // The size is given in bytes and has to match one int for each channel, or libsndfile does
        // not fill the map.
        EXPECT_EQ(sf_command(f, SFC_GET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int))),
                  SF_TRUE);
        EXPECT_EQ(map, c.speakers);
        std::vector<int16_t> back(frames.size());
        EXPECT_EQ(sf_readf_short(f, back.data(), 3), 3);
        EXPECT_EQ(back, frames);
        sf_close(f);
    }
}

}  // namespace
