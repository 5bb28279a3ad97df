// Whole runs given bad input: each gets its status and its one line, nothing crashes or hangs, and
// no file that existed before is changed by a refused or failed run.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/sound_bytes.h"
#include "support/srnd_process.h"

namespace {

const std::string VOICE = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";

// Temporary files (NAME.partial-XXXXXX.EXT) left in the test's folder.
std::vector<std::string> partial_files() {
    std::vector<std::string> found;
    const std::string mine = std::filesystem::path(test::temp_path("")).filename().string();
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(test::temp_path("")).parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(mine, 0) == 0 && name.find(".partial-") != std::string::npos)
            found.push_back(e.path());
    }
    return found;
}

TEST(BadInputRun, EachBadInputGetsItsStatusAndLeavesTheFilesAsTheyWere) {
    const std::string esc = test::write_temp_file("esc.txt", "0.5 key Esc\n");
    const std::string sample = test::write_temp_file("x.raw", test::read_whole_file(VOICE));
    const std::string line_in =
        test::write_temp_file("li.wav", test::wav_bytes(11025, 2, std::vector<int16_t>(2000, 300)));
    const std::string k = test::write_temp_file("k.wav", "an older recording");
    const std::string k_link = test::temp_path("k_link.wav");
    std::filesystem::remove(k_link);
    std::filesystem::create_symlink(k, k_link);
    const std::string old_trace = test::write_temp_file("old_trace.txt", "an older trace");
    const std::string old_wav = test::write_temp_file("old.wav", "an older wav");
    const std::string old_plot = test::write_temp_file("old_plot.svg", "an older picture");
    const std::string bad_script = test::write_temp_file("bad.txt", "1 key Escape\n");
    const std::string fifo = test::temp_path("fifo.raw");
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string one_frame = test::write_temp_file("one_frame.wav", test::wav_bytes(44100, 1, {20000}));
    const std::string fast = test::write_temp_file("fast.wav", test::wav_bytes(200'000'000, 1, {1, 2, 3}));
    const std::string unknown_length = test::temp_path("unknown.flac");
    ASSERT_FALSE(
        test::flac_with_claimed_length(unknown_length, 8000, std::vector<int16_t>(4000, 5000), 0).empty());
    std::string late, many;
    for (int i = 0; i < 10; ++i) late += "+999999999.999999999 key a\n";
    for (int i = 0; i < 10000; ++i) many += "0 key a 10000\n";
    const std::string late_script = test::write_temp_file("late.txt", late + "0.5 key Esc\n");
    const std::string many_script = test::write_temp_file("many.txt", many);

    struct Case {
        std::vector<std::string> args;  // after --clock=virtual --console=text --audio=none
        int status;
        std::string err;  // the start of standard error
        std::vector<std::string> unchanged;
    };
    const std::vector<std::string> steer = {"--script=" + esc, "--", "-K", "-M2"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        // 1: a line-in of no frames at the card's rate (once a crash).
        {with({"--line-in=" + one_frame}, steer), 0, "", {one_frame}},
        // 2: a FLAC of unknown length (once an abort).
        {with({"--line-in=" + unknown_length}, steer), 0, "", {unknown_length}},
        // 3: a rate no sound has.
        {with({"--line-in=" + fast}, steer),
         2,
         "srnd: cannot read line-in \"" + fast + "\": a rate of 200000000 Hz is outside 1-1000000 Hz\n",
         {fast}},
        // 4: outputs that are inputs or each other.
        {{"--wav=" + sample, "--script=" + esc, "--", "-K", "-F" + sample},
         2,
         "srnd: --wav \"" + sample + "\" and -F \"" + sample + "\" name the same file\n",
         {sample}},
        {{"--wav=" + line_in, "--line-in=" + line_in},
         2,
         "srnd: --wav \"" + line_in + "\" and --line-in \"" + line_in + "\" name the same file\n",
         {line_in}},
        {{"--wav=" + k, "--speakers-wav=" + k_link},
         2,
         "srnd: --wav \"" + k + "\" and --speakers-wav \"" + k_link + "\" name the same file\n",
         {k}},
        {{"--trace=" + old_trace, "--wav=" + old_wav, "--plot=" + old_plot, "--script=" + bad_script},
         2,
         "srnd: script \"" + bad_script + "\", line 1: unknown key",
         {old_trace, old_wav, old_plot}},
        {{"--plot=" + esc, "--script=" + esc}, 2, "srnd: --plot \"" + esc + "\" and --script", {esc}},
        {{"--listen-wav=" + k_link, "--hrtf=" + k},
         2,
         "srnd: --listen-wav \"" + k_link + "\" and --hrtf \"" + k + "\" name the same file\n",
         {k}},
        {{"--wav=" + esc, "--script=" + esc}, 2, "srnd: --wav \"" + esc + "\" and --script", {esc}},
        {{"--trace=" + esc, "--script=" + esc}, 2, "srnd: --trace \"" + esc + "\" and --script", {esc}},
        // 5: a FIFO is no sample file, and is not waited on.
        {{"--script=" + esc, "--", "-K", "-F" + fifo}, 0, "", {}},
        {{"--line-in=" + fifo}, 2, "srnd: cannot read line-in \"" + fifo + "\": not a regular file\n", {}},
        {{"--hrtf=" + fifo},
         2,
         "srnd: cannot read the head-related impulse responses \"" + fifo + "\": not a regular file\n",
         {}},
        // 6: times that would overflow.
        {{"--script=" + late_script},
         2,
         "srnd: script \"" + late_script + "\", line 1: bad time",
         {late_script}},
        // 7: a hundred million presses in 140 KB: played lazily, so the run reaches its timeout.
        {{"--script=" + many_script, "--timeout=0.05", "--", "-K"}, 124, "srnd: timeout", {}},
        // 8: a recording that cannot be written.
        {{"--wav=/dev/full", "--script=" + esc, "--", "-K", "-F" + VOICE},
         74,
         "srnd: writing \"/dev/full\": ",
         {}},
        {{"--trace=/dev/full", "--wav=" + old_wav, "--plot=" + old_plot, "--script=" + esc, "--", "-K"},
         74,
         "srnd: writing trace \"/dev/full\": No space left on device\n",
         {old_wav, old_plot}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::map<std::string, std::string> before;
        for (const std::string& f : c.unchanged) before[f] = test::read_whole_file(f);
        const test::SrndRun run =
            test::run_srnd(with({"--clock=virtual", "--console=text", "--audio=none"}, c.args));
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        }
        for (const auto& [f, text] : before) EXPECT_EQ(test::read_whole_file(f), text) << f << " changed";
        EXPECT_EQ(partial_files(), std::vector<std::string>{}) << "no temporary file is left";
        if (c.args.back() == "-F" + fifo) {
            EXPECT_NE(run.out.find("Unable to open the input file!!!"), std::string::npos);
        }
        if (c.status == 74) {
            EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
        }
    }
    EXPECT_TRUE(std::filesystem::is_symlink(k_link));

    // And a good run replaces what was there.
    const test::SrndRun good =
        test::run_srnd({"--clock=virtual", "--console=text", "--audio=none", "--trace=" + old_trace,
                        "--wav=" + old_wav, "--script=" + esc, "--", "-K", "-F" + VOICE});
    ASSERT_EQ(good.status, 0) << good.err;
    EXPECT_NE(test::read_whole_file(old_trace).find(" exit 0"), std::string::npos);
    SF_INFO info{};
    SNDFILE* f = sf_open(old_wav.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    EXPECT_GT(info.frames, 0);
    sf_close(f);
    EXPECT_EQ(partial_files(), std::vector<std::string>{});
}

// 9: a run killed while it records leaves its temporary file, which plays up to its last second.
TEST(BadInputRun, AKilledRecordingPlaysUpToItsLastSecond) {
    const std::string wav = test::temp_path("killed.wav");
    std::filesystem::remove(wav);
    for (const std::string& p : partial_files()) std::filesystem::remove(p);
    const pid_t pid = test::start_srnd(
        {"--clock=real", "--console=text", "--audio=none", "--wav=" + wav, "--", "-K", "-F" + VOICE},
        test::temp_path("stdout"), test::temp_path("stderr"));
    ASSERT_GT(pid, 0);
    // Until the recording has run a while: the partial file holds more than two seconds' header.
    std::vector<std::string> partial;
    for (int i = 0; i < 1000; ++i) {
        usleep(10'000);
        partial = partial_files();
        if (partial.size() != 1) continue;
        SF_INFO info{};
        SNDFILE* f = sf_open(partial[0].c_str(), SFM_READ, &info);
        if (f) sf_close(f);
        if (f && info.frames >= 2 * info.samplerate) break;
    }
    kill(pid, SIGKILL);
    test::wait_for_status(pid);
    ASSERT_EQ(partial.size(), 1u);
    SF_INFO info{};
    SNDFILE* f = sf_open(partial[0].c_str(), SFM_READ, &info);
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    EXPECT_GE(info.frames, 2 * info.samplerate);
    EXPECT_EQ(info.channels, 2);
    // The header tells no more than the file holds.
    std::vector<int16_t> all(size_t(info.frames) * 2);
    EXPECT_EQ(sf_readf_short(f, all.data(), info.frames), info.frames);
    sf_close(f);
    EXPECT_FALSE(std::filesystem::exists(wav)) << "only a finished recording takes the name";
    std::filesystem::remove(partial[0]);
}

}  // namespace
