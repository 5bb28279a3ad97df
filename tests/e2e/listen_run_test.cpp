// What a listener hears, recorded in virtual time with --listen-wav: on headphones the ears follow
// the receiver's feeds as the demo moves its voice; on speakers and on the card the file is the
// layout of the feeds, or the card's stereo, frame for frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/listen/hrtf.h"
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

Recorded run_listening(const std::string& mode) {
    const std::string script = test::write_temp_file("listen_script", SCRIPT);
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
        // The ears hear the sound at about the level of the feed it comes from.
        EXPECT_NEAR(std::max(ears[0], ears[1]), feeds[size_t(p.loudest_feed)], 3.5);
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
                want = {f[0], f[2], f[1], 0, f[3], f[3]};
            }
            for (int k = 0; k < c.channels; ++k) wrong += std::abs(h[k] - want[size_t(k)]) > lsb;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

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
