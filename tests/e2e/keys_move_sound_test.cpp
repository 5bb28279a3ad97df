// The sound of a whole run, end to end in virtual time: what the card played (the stereo WAV) and
// where a surround decoder put it (the four-speaker WAV), as the keys move it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/srnd_process.h"
#include "support/wav_file.h"

namespace {

using Wav = test::WavFile;
using test::read_wav_file;

// Mean energy of one channel between two times.
double energy(const Wav& w, int channel, double from_s, double to_s) {
    const size_t a = size_t(from_s * w.rate), b = std::min(w.frames(), size_t(to_s * w.rate));
    double sum = 0;
    for (size_t i = a; i < b; ++i) {
        const double v = w.samples[i * size_t(w.channels) + size_t(channel)];
        sum += v * v;
    }
    return b > a ? sum / double(b - a) : 0;
}

double db(double ratio) {
    return 10 * std::log10(ratio);
}

TEST(KeysMoveTheSound, FromFrontCentreToTheRearAndToTheFrontLeft) {
    const std::string sample = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
    const std::string script = test::write_temp_file("script", "1.0 key a\n2.0 key Up\n3.0 key Esc\n");
    const std::string out = test::temp_path("out.wav"), speakers = test::temp_path("speakers.wav");
    const std::string trace = test::temp_path("trace");
    const test::SrndRun run = test::run_srnd(
        {"--clock=virtual", "--console=text", "--audio=none", "--wav=" + out, "--speakers-wav=" + speakers,
         "--trace=" + trace, "--script=" + script, "--", "-K", "-F" + sample});
    ASSERT_EQ(run.status, 0) << run.err;

    // The card's output: the file's samples as 16-bit frames, equal on both sides while the preset
    // holds (both inputs at 100 on the play-only path).
    const Wav card = read_wav_file(out);
    ASSERT_EQ(card.channels, 2);
    EXPECT_EQ(card.rate, 11048) << "1193180 / 54 / 2, rounded";
    std::ifstream raw(sample, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 32u + 16384u);
    size_t start = 0;  // the first frame of the loop in the recording
    while (start < card.frames() && card.samples[start * 2] == 0.0f) ++start;
    size_t first_sound = 32;
    while (bytes[first_sound] == 0x80) ++first_sound;
    ASSERT_LT(start, size_t(card.rate) / 10) << "sound within the first tenth of a second";
    for (size_t i = 0; i < 2000; ++i) {
        const float want = float((int(bytes[first_sound + i]) - 128) * 255) / 32768.0f;
        ASSERT_NEAR(card.samples[(start + i) * 2], want, 2.0f / 32768) << "frame " << i;
        ASSERT_EQ(card.samples[(start + i) * 2], card.samples[(start + i) * 2 + 1]);
    }

    // Where the receiver puts it: left, centre, right, surround.
    const Wav sp = read_wav_file(speakers);
    ASSERT_EQ(sp.channels, 4);
    enum { L, C, R, S };
    auto feeds = [&](double a, double b) {
        return std::vector<double>{energy(sp, L, a, b), energy(sp, C, a, b), energy(sp, R, a, b),
                                   energy(sp, S, a, b)};
    };
    const auto preset = feeds(0.2, 1.0), rear = feeds(1.2, 2.0), front_left = feeds(2.2, 3.0);
    EXPECT_GT(db(preset[C] / preset[S]), 15) << "the preset: front centre";
    EXPECT_GT(db(preset[C] / preset[L]), 6);
    EXPECT_GT(db(rear[S] / rear[C]), 6) << "the right input on the play-and-record path: the rear";
    EXPECT_GT(rear[S], rear[L]);
    EXPECT_GT(rear[S], rear[R]);
    EXPECT_GT(db(front_left[C] / front_left[S]), 10) << "one step up: both on play-only, in front";
    EXPECT_GT(front_left[L], front_left[R]) << "left louder (87 against 65)";

    // The vector is given back at the end.
    const std::string t = test::read_whole_file(trace);
    EXPECT_NE(t.find(" vec 0F F000:"), std::string::npos);
}

}  // namespace

namespace {

TEST(LineIn, AFileInTheJackIsHeardOnceSourceTwoIsPositioned) {
    const std::string tone = test::temp_path("tone.wav");
    {
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(tone.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<float> s(22050);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.5f * float(std::sin(2 * M_PI * 441.0 * double(i) / 22050));
        sf_writef_float(f, s.data(), sf_count_t(s.size()));
        sf_close(f);
    }
    const std::string out = test::temp_path("out.wav");
    const std::string script = test::write_temp_file("script", "0.5 key a\n2.0 key Esc\n");
    const test::SrndRun run =
        test::run_srnd({"--clock=virtual", "--console=text", "--audio=none", "--line-in=" + tone,
                        "--wav=" + out, "--script=" + script, "--", "-K", "-M2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Wav card = read_wav_file(out);
    ASSERT_EQ(card.channels, 2);
    EXPECT_LT(energy(card, 0, 0.05, 0.45), 1e-9) << "inputs 3 and 10 are off until positioned";
    // Left input 3 at 87 on the play-only path: a 0.5 sine at 0.87, so its energy is 0.435^2 / 2.
    EXPECT_NEAR(energy(card, 0, 0.7, 1.9), 0.435 * 0.435 / 2, 0.01);
    const test::SrndRun bad = test::run_srnd({"--line-in=/nonexistent/tone.wav", "--", "-K"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("line-in"), std::string::npos);
}

// The receiver and the files are made on a worker thread of their own when nothing else reads the
// receiver during the run, and on the machine's thread when something does (here the plot's
// recorder, which takes the feeds): the files of the same run, with the sound moved around the room
// as it plays (the mixer's levels changed mid-run), are the same byte for byte either way.
TEST(KeysMoveTheSound, TheFilesAreTheSameWhicheverThreadMakesThem) {
    const std::string sample = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
    const std::string script = test::write_temp_file(
        "script", "1.0 key a\n1.3 key Up\n1.6 key Left 3\n2.0 key Down 4\n2.4 key Right 6\n3.0 key Esc\n");
    std::string files[2][3];
    for (int plotted = 0; plotted < 2; ++plotted) {
        const std::string tag = plotted ? "_plotted" : "";
        const std::string card = test::temp_path("card" + tag + ".wav"),
                          feeds = test::temp_path("feeds" + tag + ".wav"),
                          heard = test::temp_path("heard" + tag + ".wav");
        std::vector<std::string> args = {
            "--clock=virtual", "--console=text",          "--audio=none",          "--listen=speakers",
            "--wav=" + card,   "--speakers-wav=" + feeds, "--listen-wav=" + heard, "--script=" + script};
        if (plotted) args.push_back("--plot=" + test::temp_path("plot.txt"));
        for (const char* a : {"--", "-K", "-F"}) args.push_back(a);
        args.back() += sample;
        const test::SrndRun run = test::run_srnd(args);
        ASSERT_EQ(run.status, 0) << run.err;
        files[plotted][0] = test::read_whole_file(card);
        files[plotted][1] = test::read_whole_file(feeds);
        files[plotted][2] = test::read_whole_file(heard);
    }
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        EXPECT_GT(files[0][f].size(), 44u + 2 * 11048 * 4);
        EXPECT_TRUE(files[0][f] == files[1][f]) << files[0][f].size() << " bytes and " << files[1][f].size();
    }
}

}  // namespace
