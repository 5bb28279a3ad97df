// The guide's own program (examples/tone.s, docs/own_program.md) run as a user runs it: srnd --exec
// with TONE.COM, whose card WAV must hold its 552 Hz tone on both channels for a second, however
// the card and its driver are set up; without the driver it says so and plays nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "support/srnd_process.h"
#include "support/wav_file.h"

namespace {

#ifdef SRND_TONE_COM

// The frequency of channel `c` over seconds [from, to): its upward crossings of the mean.
double frequency_hz(const test::WavFile& w, int c, double from, double to) {
    const auto ch = size_t(w.channels), first = size_t(from * w.rate), last = size_t(to * w.rate);
    double mean = 0;
    for (size_t i = first; i < last; ++i) mean += w.samples[i * ch + size_t(c)];
    mean /= double(last - first);
    int crossings = 0;
    for (size_t i = first + 1; i < last; ++i)
        crossings += w.samples[(i - 1) * ch + size_t(c)] < mean && w.samples[i * ch + size_t(c)] >= mean;
    return crossings / (to - from);
}

// Seconds of the file with sound in it (a sample above a tenth of full scale).
double sounding_seconds(const test::WavFile& w) {
    size_t first = w.frames(), last = 0;
    for (size_t i = 0; i < w.frames(); ++i)
        if (std::fabs(w.samples[i * size_t(w.channels)]) > 0.1f) {
            first = std::min(first, i);
            last = i;
        }
    return last > first ? double(last - first) / w.rate : 0;
}

TEST(OwnProgramRun, TheGuidesToneSoundsFromTheCardHoweverItIsSetUp) {
    const std::vector<std::vector<std::string>> setups = {{},
                                                          {"--dma=1"},
                                                          {"--dma=7", "--irq=10"},
                                                          {"--card=0x288"},
                                                          {"--card-model=0"},
                                                          {"--driver-shadow=no"}};
    for (const std::vector<std::string>& setup : setups) {
        SCOPED_TRACE(setup.empty() ? "as it ships" : setup[0]);
        const std::string wav = test::temp_path("tone.wav");
        std::vector<std::string> args{"--clock=virtual", "--console=text", "--audio=none", "--wav=" + wav,
                                      std::string("--exec=") + SRND_TONE_COM};
        args.insert(args.end(), setup.begin(), setup.end());
        const test::SrndRun run = test::run_srnd_once(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "TONE: 552 Hz for a second on the Tonalux card\r\n");
        const test::WavFile w = test::read_wav_file(wav);
        ASSERT_EQ(w.channels, 2);
        EXPECT_EQ(w.rate, 11048) << "the rate the program set: 1193180 Hz / 108";
        EXPECT_NEAR(sounding_seconds(w), 1.0, 0.06) << "18 ticks of the BIOS clock";
        for (int c = 0; c < 2; ++c) {
            EXPECT_NEAR(frequency_hz(w, c, 0.2, 0.8), 552.4, 3.0) << "channel " << c;
            EXPECT_GT(test::levels_db(w, 0.2, 0.8)[size_t(c)], -12.0) << "channel " << c << ": loud";
        }
    }
}

TEST(OwnProgramRun, WithoutTheDriverTheToneSaysSoAndStaysSilent) {
    const std::string wav = test::temp_path("tone.wav");
    const test::SrndRun run =
        test::run_srnd_once({"--clock=virtual", "--console=text", "--audio=none", "--wav=" + wav,
                             "--driver=none", std::string("--exec=") + SRND_TONE_COM});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "TONE: TXSOUND.SYS is not loaded, or hands out too few entries\r\n");
    const test::WavFile w = test::read_wav_file(wav);
    EXPECT_EQ(sounding_seconds(w), 0.0);
}

#endif

}  // namespace
