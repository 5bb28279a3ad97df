// In virtual time the script is the only input. A program that waits for keys the script does not
// give stops with 125 and a message saying what to add, unless --timeout lets it wait: a program
// that plays while it looks for keys then plays, and records, until the timeout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/srnd_process.h"
#include "support/wav_file.h"

namespace {

TEST(NoMoreKeysRun, StopsWithWhatToAddOrWaitsForTheTimeout) {
    const std::string sample = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
    const std::string one_key = test::write_temp_file("one_key.txt", "1 key Space\n");
    const std::string all_keys = test::write_temp_file("all_keys.txt", "1 key Space 3\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* message;  // on standard error
        double recorded_s;    // of --wav, when the case records (0: no file asked for)
    } cases[] = {
        {"the help, no script", {"-H"}, 125, "no --script gives it keys: add them", 0},
        {"the help, too few keys", {"--script=" + one_key, "-H"}, 125, "the script has no keys left", 0},
        {"the help, all its keys", {"--script=" + all_keys, "-H"}, 0, "", 0},
        {"the help, a timeout", {"--timeout=3", "-H"}, 124, "srnd: timeout: ", 0},
        {"playing, no script", {"-K", "-F" + sample}, 125, "or --timeout=SECONDS to let it run", 0},
        {"playing to a timeout", {"--timeout=2", "-K", "-F" + sample}, 124, "srnd: timeout: ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wav = test::temp_path("run.wav");
        std::vector<std::string> args{"--clock=virtual", "--console=text", "--audio=none"};
        if (c.recorded_s > 0) args.push_back("--wav=" + wav);
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::SrndRun run = test::run_srnd(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (*c.message) {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
        if (c.recorded_s > 0) {
            const test::WavFile w = test::read_wav_file(wav);
            ASSERT_GT(w.rate, 0);
            EXPECT_NEAR(double(w.frames()) / w.rate, c.recorded_s, 0.05) << "the sound up to the timeout";
        }
    }
}

}  // namespace
