// The sound of a whole run: the demo steers its voice sample with the keys, in virtual time, and the
// surround receiver's four-channel file shows the sound in the speaker each position is meant for.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/srnd_process.h"
#include "support/wav_file.h"

namespace {

using test::levels_db;
using test::read_wav_file;
using test::WavFile;

TEST(SoundRun, EachPlaceSoundsFromItsSpeaker) {
    // From the start (x 128, on the centre line: the rear path at 87/65), one step up to the front;
    // 41 steps right, where the two levels meet (76/75); back on the centre line; all the way left
    // at the rear; one step up and all the way right at the front.
    const std::string script = test::write_temp_file("sound_script",
                                                     "1.0 key Up\n"
                                                     "1.2 key Right 41\n"
                                                     "3.5 key Down\n"
                                                     "5.0 key Left 169\n"
                                                     "10.0 key Up\n"
                                                     "10.5 key Right 255\n"
                                                     "17.5 key Esc\n");
    const std::string card = test::temp_path("card.wav"), room = test::temp_path("room.wav");
    const test::SrndRun run = test::run_srnd(
        {"--clock=virtual", "--console=text", "--script=" + script, "--wav=" + card, "--speakers-wav=" + room,
         "--", "-F" + std::string(SRND_SOURCE_DIR) + "/samples/voice.raw", "-K"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const WavFile stereo = read_wav_file(card);
    EXPECT_EQ(stereo.channels, 2);
    EXPECT_NEAR(stereo.rate, 11048, 1);  // 1193180 / 54 / 2
    const WavFile speakers = read_wav_file(room);
    ASSERT_EQ(speakers.channels, 4);
    EXPECT_EQ(speakers.rate, stereo.rate);
    EXPECT_EQ(speakers.frames(), stereo.frames());
    // The files begin when the card starts playing, a little after the run: the windows below leave
    // room for that and for the keys' 20 ms each.
    // The demo's extremes are 100 against 50, half the amplitude on the far side: a sound all the way
    // to one side sits between that side and the centre (front) or the surround (rear).
    struct Window {
        const char* place;
        double from, to;
        std::vector<int> sounding;  // 0 left, 1 centre, 2 right, 3 surround; the others stay quiet
    };
    for (const Window& w :
         {Window{"front, levels equal", 2.5, 3.3, {1}}, Window{"rear, levels equal", 4.0, 4.8, {3}},
          Window{"rear, all left", 9.0, 9.8, {0, 3}}, Window{"front, all right", 16.3, 17.1, {1, 2}}}) {
        SCOPED_TRACE(w.place);
        const std::vector<double> db = levels_db(speakers, w.from, w.to);
        for (int k = 0; k < 4; ++k) {
            if (std::count(w.sounding.begin(), w.sounding.end(), k)) continue;
            for (int loud : w.sounding)
                EXPECT_GT(db[size_t(loud)] - db[size_t(k)], 10.0) << "feed " << loud << " against feed " << k;
        }
    }
}

TEST(SoundRun, AWavThatCannotBeWrittenIsBadInputBeforeAnythingRuns) {
    const test::SrndRun run = test::run_srnd({"--wav=/nonexistent-dir/card.wav", "--", "-K"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "srnd: cannot write \"/nonexistent-dir/card.wav\": No such file or directory\n");
    EXPECT_EQ(run.out, "");
    const test::SrndRun bad = test::run_srnd({"--decoder=dolby", "--", "-K"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("srnd: --decoder: \"dolby\" is not active or passive\n", 0), 0u) << bad.err;
}

}  // namespace
