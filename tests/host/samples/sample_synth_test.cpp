#include "host/samples/sample_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/receiver/surround_decoder.h"
#include "host/samples/raw_sample.h"
#include "support/temp_files.h"

namespace {

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Sound {
    const char* file;
    std::vector<float> (*make)(uint32_t, size_t);
};
const Sound SOUNDS[] = {{"voice.raw", host::synth_voice}, {"drums.raw", host::synth_drums}};

TEST(SampleSynthTest, GeneratorWritesTheDemosFormat) {
    for (const Sound& s : SOUNDS) {
        SCOPED_TRACE(s.file);
        const std::vector<float> sound = s.make(host::DEMO_RATE_HZ, host::DEMO_SAMPLES);
        ASSERT_EQ(sound.size(), host::DEMO_SAMPLES);
        EXPECT_EQ(sound, s.make(host::DEMO_RATE_HZ, host::DEMO_SAMPLES));  // the same every time
        const std::string path = test::temp_path(s.file);
        std::string error;
        ASSERT_TRUE(host::write_raw_file(path, host::DEMO_RATE_HZ, sound, error)) << error;
        const std::vector<uint8_t> bytes = read_bytes(path);
        ASSERT_EQ(bytes.size(), host::RAW_HEADER_BYTES + host::DEMO_SAMPLES);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 32), "srnd raw u8 mono 11025 Hz    \r\n\x1a");
        // Loud (peaks about -1 dB), centred on 0x80, sounding most of the time, and a loop without a
        // jump where the end meets the start.
        const auto [lo, hi] = std::minmax_element(bytes.begin() + 32, bytes.end());
        EXPECT_GE(*hi, 0xF0);
        EXPECT_LE(*lo, 0x30);
        double sum = 0;
        size_t sounding = 0;
        for (auto b = bytes.begin() + 32; b != bytes.end(); ++b) {
            sum += *b - 128.0;
            sounding += std::abs(*b - 128) > 1;
        }
        EXPECT_NEAR(sum / host::DEMO_SAMPLES, 0.0, 1.0);
        EXPECT_GT(sounding, host::DEMO_SAMPLES / 2);
        EXPECT_LT(std::abs(sound.back() - sound.front()), 0.05f);
    }
}

// The files in samples/ are what the generator makes (regenerate them with make_samples when it
// changes); a byte may differ by one where another maths library rounds differently.
TEST(SampleSynthTest, ShippedSamplesAreTheGeneratorsOutput) {
    for (const Sound& s : SOUNDS) {
        SCOPED_TRACE(s.file);
        const std::vector<uint8_t> shipped = read_bytes(std::string(SRND_SOURCE_DIR) + "/samples/" + s.file);
        ASSERT_EQ(shipped.size(), host::RAW_HEADER_BYTES + host::DEMO_SAMPLES);
        const auto header = host::raw_header(host::DEMO_RATE_HZ);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), shipped.begin()));
        const std::vector<float> sound = s.make(host::DEMO_RATE_HZ, host::DEMO_SAMPLES);
        int worst = 0;
        for (size_t i = 0; i < sound.size(); ++i)
            worst = std::max(worst, std::abs(int(shipped[32 + i]) - int(host::raw_byte(sound[i]))));
        EXPECT_LE(worst, 1);
    }
}

// Both sounds show the rear placement: played the way the demo plays them at the back (right
// inverted and a sample late, at 11025 Hz), the active receiver puts them in the surround speaker.
TEST(SampleSynthTest, SoundsMoveToTheRearThroughTheReceiver) {
    for (const Sound& s : SOUNDS) {
        SCOPED_TRACE(s.file);
        const std::vector<float> x = s.make(host::DEMO_RATE_HZ, host::DEMO_SAMPLES);
        host::SurroundDecoder d(host::DecoderMode::Active, host::DEMO_RATE_HZ);
        double energy[host::SPEAKER_COUNT] = {};
        for (size_t i = 0; i < 2 * x.size(); ++i) {
            const size_t k = i % x.size();
            const host::SpeakerFrame f = d.process(x[k], -x[(k + x.size() - 1) % x.size()]);
            if (i >= x.size())
                for (int c = 0; c < host::SPEAKER_COUNT; ++c) energy[c] += double(f[c]) * f[c];
        }
        for (int c = 0; c < host::SPEAKER_SURROUND; ++c)
            EXPECT_GT(10 * std::log10(energy[host::SPEAKER_SURROUND] / energy[c]), 10.0)
                << "against feed " << c;
    }
}

}  // namespace
