// What a listener hears, recorded in virtual time with --listen-wav: on headphones the ears follow
// the receiver's feeds as the demo moves its voice; on speakers and on the card the file is the
// layout of the feeds at the headroom's gain, or the card's stereo, frame for frame; no output of
// any listening mode reaches full scale, and on every side the ears' two cues agree.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/audio/fanout.h"
#include "host/listen/headroom.h"
#include "host/listen/hrtf.h"
#include "support/ear_cues.h"
#include "support/srnd_process.h"
#include "support/wav_file.h"

namespace {

// Waits, presses a letter (the sound is positioned anew: at the start's place, on the centre line, so
// to the rear), then Up (to the front, the left level the larger), then ESC.
const char* const SCRIPT = "1.0 key a\n2.5 key Up\n4.0 key Esc\n";

struct Recorded {
    test::SrndRun run;
    test::WavFile heard, feeds, card;
};

Recorded run_listening(const std::string& mode, const std::string& script_text = SCRIPT) {
    const std::string script = test::write_temp_file("listen_script", script_text);
    const std::string heard = test::temp_path("heard_" + mode + ".wav"), feeds = test::temp_path("feeds.wav"),
                      card = test::temp_path("card.wav");
    Recorded r;
    r.run = test::run_srnd({"--listen=" + mode, "--listen-wav=" + heard, "--speakers-wav=" + feeds,
                            "--wav=" + card, "--script=" + script, "--", "-K",
                            "-F" + std::string(SRND_SOURCE_DIR) + "/samples/voice.raw"});
    r.heard = test::read_wav_file(heard);
    r.feeds = test::read_wav_file(feeds);
    r.card = test::read_wav_file(card);
    return r;
}

// The headroom's gain of what is heard, as a run of the demo (the active receiver, the card at its
// usual 11048 Hz) has it.
double heard_gain_db(const std::string& mode) {
    if (mode == "speakers")
        return 20 * std::log10(host::headroom_gain(host::speakers_worst_case(6, host::DecoderMode::Active,
                                                                             host::AudioFanout::FEED_GAIN)));
    auto hrtf = std::make_shared<host::Hrtf>();
    std::string error;
    if (!hrtf->load(host::Hrtf::DEFAULT_PATH, error)) return 0;
    host::BinauralRenderer renderer(hrtf);
    renderer.set_rate(11048);
    return 20 * std::log10(host::headroom_gain(host::binaural_worst_case(renderer, host::DecoderMode::Active,
                                                                         host::AudioFanout::FEED_GAIN)));
}

TEST(ListenRun, OnHeadphonesTheEarsFollowTheFeedsPhaseByPhase) {
    if (!std::filesystem::exists(host::Hrtf::DEFAULT_PATH))
        GTEST_SKIP() << "no measured set at " << host::Hrtf::DEFAULT_PATH
                     << " (Debian's libmysofa1 ships it)";
    const Recorded r = run_listening("headphones");
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.run.err, "");
    ASSERT_EQ(r.heard.channels, 2);
    EXPECT_EQ(r.heard.rate, r.card.rate);
    EXPECT_EQ(r.heard.frames(), r.card.frames());

    const double gain_db = heard_gain_db("headphones");
    EXPECT_LT(gain_db, -3);
    enum { L, C, R, S };
    struct Phase {
        const char* place;
        double from, to;
        int loudest_feed;
        double min_left_louder_db, max_left_louder_db;  // left ear minus right ear
    };
    for (const Phase& p : {Phase{"the preset: centre", 0.3, 0.95, C, -0.5, 0.5},
                           Phase{"rear (the left feed 9 dB under the surround)", 1.3, 2.4, S, 0.5, 4},
                           Phase{"front, left louder", 2.8, 3.9, C, 0.3, 3}}) {
        SCOPED_TRACE(p.place);
        const std::vector<double> feeds = test::levels_db(r.feeds, p.from, p.to);
        const std::vector<double> ears = test::levels_db(r.heard, p.from, p.to);
        for (int k : {L, C, R, S}) {
            if (k == p.loudest_feed) continue;
            EXPECT_GT(feeds[size_t(p.loudest_feed)], feeds[size_t(k)] + 8) << "feed " << k;
        }
        EXPECT_GE(ears[0] - ears[1], p.min_left_louder_db);
        EXPECT_LE(ears[0] - ears[1], p.max_left_louder_db);
        // The ears hear the sound at about the level of the feed it comes from, at the headroom's gain.
        EXPECT_NEAR(std::max(ears[0], ears[1]), feeds[size_t(p.loudest_feed)] + gain_db, 3.5);
    }
}

TEST(ListenRun, SpeakersAndCardGetTheFeedsLayoutAndTheCardsStereo) {
    struct Case {
        const char* mode;
        int channels;
    };
    for (const Case& c : {Case{"speakers", 6}, Case{"card", 2}}) {
        SCOPED_TRACE(c.mode);
        const Recorded r = run_listening(c.mode);
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        ASSERT_EQ(r.heard.channels, c.channels);
        // The card's stereo as it is; the feeds on speakers, the surround 3 dB down on each of its
        // two, all at the headroom's gain.
        const float gain = c.channels == 2 ? 1.0f : float(std::pow(10, heard_gain_db(c.mode) / 20));
        const float half = 0.70710678f;
        ASSERT_EQ(r.heard.frames(), r.card.frames());
        ASSERT_GT(r.heard.frames(), 11048u * 3);
        const double lsb = 1.5 / 32768;
        size_t wrong = 0;
        for (size_t i = 0; i < r.heard.frames(); ++i) {
            const float* h = &r.heard.samples[i * size_t(c.channels)];
            std::vector<float> want;
            if (c.channels == 2) {
                want = {r.card.samples[2 * i], r.card.samples[2 * i + 1]};
            } else {  // FL FR FC LFE SL SR from left, centre, right, surround
                const float* f = &r.feeds.samples[4 * i];
                want = {gain * f[0], gain * f[2], gain * f[1], 0, gain * half * f[3], gain * half * f[3]};
            }
            for (int k = 0; k < c.channels; ++k) wrong += std::abs(h[k] - want[size_t(k)]) > lsb;
        }
        EXPECT_EQ(wrong, 0u);
        // The speakers' file names them (WAVE_FORMAT_EXTENSIBLE), the card's does not need to.
        SF_INFO info{};
        SNDFILE* f =
            sf_open(test::temp_path("heard_" + std::string(c.mode) + ".wav").c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        std::vector<int> map(size_t(c.channels));
        const bool named =
            sf_command(f, SFC_GET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int))) == SF_TRUE;
        sf_close(f);
        EXPECT_EQ(named, c.channels == 6);
        if (c.channels == 6) {
            EXPECT_EQ(map, (std::vector<int>{SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER,
                                             SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT,
                                             SF_CHANNEL_MAP_REAR_RIGHT}));
        }
    }
}

// The README's picture's tour (docs/pictures/voice_run.script) and a tour of the rear, left and
// right, in every listening mode: no sample of any file a run writes (the card's stereo, the
// receiver's feeds, what is heard) is at full scale; on headphones, wherever the sound is to one
// side, the ears' level difference and their time difference point to that side, and the rear
// right is heard right of the rear left. A test for each mode, so that the four run side by side.
class ListenRunEachMode : public testing::TestWithParam<const char*> {};

TEST_P(ListenRunEachMode, NoOutputReachesFullScaleAndBothEarCuesPointToTheSide) {
    const std::string mode = GetParam();
    std::string tour;
    {
        std::FILE* f =
            std::fopen((std::string(SRND_SOURCE_DIR) + "/docs/pictures/voice_run.script").c_str(), "r");
        ASSERT_NE(f, nullptr);
        char line[256];
        while (std::fgets(line, sizeof line, f)) tour += line;
        std::fclose(f);
    }
    const std::string rear = "0.5 key Right 128\n4.5 key Left 128\n8.0 key Left 128\n11.5 key Esc\n";
    enum Side { LEFT = 1, MIDDLE = 0, RIGHT = -1 };  // the sign of the left ear's lead
    struct Phase {
        const char* place;
        double from, to;
        Side side;
    };
    struct Tour {
        const char* name;
        const std::string* script;
        std::vector<Phase> phases;
    };
    const Tour tours[] = {
        {"the picture's tour",
         &tour,
         {{"in front, the middle", 0.6, 1.0, MIDDLE},
          {"in front, far left", 3.7, 5.0, LEFT},
          {"behind", 8.7, 11.4, MIDDLE},
          {"in front, far right", 14.3, 15.9, RIGHT}}},
        {"the rear's tour",
         &rear,
         {{"behind, far right", 3.2, 4.4, RIGHT},
          {"behind", 7.2, 7.9, MIDDLE},
          {"behind, far left", 10.7, 11.4, LEFT}}},
    };
    if (!std::filesystem::exists(host::Hrtf::DEFAULT_PATH) && (mode == "headphones" || mode == "auto"))
        GTEST_SKIP() << "no measured set at " << host::Hrtf::DEFAULT_PATH;
    for (const Tour& t : tours) {
        SCOPED_TRACE(mode + ", " + t.name);
        const Recorded r = run_listening(mode, *t.script);
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        for (const test::WavFile* w : {&r.card, &r.feeds, &r.heard}) {
            ASSERT_GT(w->frames(), 11048u * 10);
            float peak = 0;
            for (float x : w->samples) peak = std::max(peak, std::abs(x));
            EXPECT_LT(peak, 32767.0f / 32768) << w->channels << " channels";
        }
        if (mode != "headphones" && mode != "auto") continue;
        std::vector<std::pair<double, double>> cues;  // left louder (dB), left first (ms)
        for (const Phase& p : t.phases) {
            SCOPED_TRACE(p.place);
            const auto first = size_t(p.from * r.heard.rate), count = size_t((p.to - p.from) * r.heard.rate);
            const float* lr = r.heard.samples.data() + 2 * first;
            cues.emplace_back(test::left_louder_db(lr, count),
                              test::right_lag_ms(lr, count, uint32_t(r.heard.rate)));
            if (p.side == MIDDLE) continue;
            EXPECT_GT(double(p.side) * cues.back().first, 0.2) << "the level points the other way";
            EXPECT_GT(double(p.side) * cues.back().second, 0.05) << "the time points the other way";
        }
        if (t.script == &rear) {
            EXPECT_LT(cues[0].first, cues[2].first - 1) << "rear right not right of rear left by level";
            EXPECT_LT(cues[0].second, cues[2].second - 0.2) << "rear right not right of rear left by time";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ListenRunEachMode, testing::Values("headphones", "speakers", "card", "auto"),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

TEST(ListenRun, BadListeningOptionsAreBadInput) {
    struct Case {
        std::vector<std::string> args;
        std::string err_start;
    };
    const std::string not_sofa = test::write_temp_file("listen_not.sofa", "text\n");
    const Case cases[] = {
        {{"--listen=surround"}, "srnd: --listen: \"surround\" is not auto, card, speakers or headphones\n"},
        {{"--hrtf=" + not_sofa},
         "srnd: cannot read the head-related impulse responses \"" + not_sofa + "\": not a SOFA file\n"},
        {{"--listen-wav=/nonexistent-dir/h.wav"},
         "srnd: cannot write \"/nonexistent-dir/h.wav\": No such file or directory\n"},
        {{"--listen-wav=" + not_sofa, "--wav=" + not_sofa},
         "srnd: --wav \"" + not_sofa + "\" and --listen-wav \"" + not_sofa + "\" name the same file\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--", "-K"});
        const test::SrndRun run = test::run_srnd(args);
        EXPECT_EQ(run.status, 2) << c.err_start;
        EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
