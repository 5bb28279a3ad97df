// Whole runs given bad input: each gets its status and its one line, nothing crashes or hangs, and
// no file that existed before is changed by a refused or failed run.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/sofa_file.h"
#include "support/sound_bytes.h"
#include "support/srnd_process.h"

namespace {

// The sample that ships with the sources. It is only ever passed as an input; the case that names
// a sample as an output as well uses a copy, x.raw, so a failing check cannot destroy the
// original.
const std::string VOICE = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";

// Temporary files (NAME.partial-XXXXXX.EXT) left in the test's folder.
std::vector<std::string> partial_files() {
    std::vector<std::string> found;
    // The folder may hold other tests' files too, so only names that begin with this test's own
    // prefix are counted. temp_path("") yields that prefix as its last path component and the
    // folder as its parent.
    const std::string mine = std::filesystem::path(test::temp_path("")).filename().string();
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(test::temp_path("")).parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(mine, 0) == 0 && name.find(".partial-") != std::string::npos)
            found.push_back(e.path());
    }
    return found;
}

// The inputs are made once and shared by a table of runs. Each run is bracketed by a reading of
// its listed files before and after, so the order of the table does not matter as long as no case
// changes a file. The successful run at the end is the exception and must stay last.
TEST(BadInputRun, EachBadInputGetsItsStatusAndLeavesTheFilesAsTheyWere) {
    const std::string esc = test::write_temp_file("esc.txt", "0.5 key Esc\n");
    const std::string sample = test::write_temp_file("x.raw", test::read_whole_file(VOICE));
    const std::string line_in =
        test::write_temp_file("li.wav", test::wav_bytes(11025, 2, std::vector<int16_t>(2000, 300)));
    // The older outputs hold plain text whatever their extension. Any run that opens one for
    // writing, even just to truncate it, changes the text and is caught.
    const std::string k = test::write_temp_file("k.wav", "an older recording");
    const std::string k_link = test::temp_path("k_link.wav");
    // Creating a link or a FIFO fails when the name is taken, so anything an earlier run of the
    // test left under these names is removed first.
    std::filesystem::remove(k_link);
    std::filesystem::create_symlink(k, k_link);
    const std::string old_trace = test::write_temp_file("old_trace.txt", "an older trace");
    const std::string old_wav = test::write_temp_file("old.wav", "an older wav");
    const std::string old_plot = test::write_temp_file("old_plot.svg", "an older picture");
    const std::string bad_script = test::write_temp_file("bad.txt", "1 key Escape\n");
    const std::string fifo = test::temp_path("fifo.raw");
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // One frame at 44100 Hz lasts about 23 microseconds, less than one frame at a lower rate, so
    // converting it can leave nothing to play.
    const std::string one_frame = test::write_temp_file("one_frame.wav", test::wav_bytes(44100, 1, {20000}));
    const std::string fast = test::write_temp_file("fast.wav", test::wav_bytes(200'000'000, 1, {1, 2, 3}));
    const std::string unknown_length = test::temp_path("unknown.flac");
    // The claimed length of 0 is FLAC's way of saying that the total is unknown, though the file
    // holds 4000 samples. A reader that sizes its buffer from the header alone gets it wrong.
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
        // An empty text is stricter than a prefix: the run must then write nothing at all to
        // standard error. Messages that end in a newline here fix the whole first line, the others
        // only its beginning.
        std::string err;  // the start of standard error
        std::vector<std::string> unchanged;
    };
    // Options before the "--" are for srnd itself, those after it for the program it runs. The
    // line-in cases put their own option in front, so the two groups stay in order.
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
        // The contents are kept by path, so a file reached through the symlink is compared through
        // its real name. Reading them anew for each case ties a change to the run that made it.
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
        // Comparing with an empty list rather than testing for emptiness makes a failure print the
        // names of the files left behind.
        EXPECT_EQ(partial_files(), std::vector<std::string>{}) << "no temporary file is left";
        // Only the case with the FIFO as the sample ends in this argument. There the run counts as
        // a success, status 0, and the refusal shows as the program's own message on standard
        // output.
        if (c.args.back() == "-F" + fifo) {
            EXPECT_NE(run.out.find("Unable to open the input file!!!"), std::string::npos);
        }
        // The table gives only the start of the message for a recording to /dev/full, so the
        // system's reason is looked for here. For the trace case it repeats part of the prefix,
        // which does no harm.
        if (c.status == 74) {
            EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
        }
    }
    // The link was named as an output in two refused runs. Had either one put a finished file in
    // its place, a regular file would stand here now, even if its target were unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(k_link));

    // And a good run replaces what was there.
    const test::SrndRun good =
        test::run_srnd({"--clock=virtual", "--console=text", "--audio=none", "--trace=" + old_trace,
                        "--wav=" + old_wav, "--script=" + esc, "--", "-K", "-F" + VOICE});
    // Without this run, the checks above would also pass if the outputs were never written at all.
    // The same old files are used, so their replacement shows that it was the refusal that
    // protected them.
    ASSERT_EQ(good.status, 0) << good.err;
    EXPECT_NE(test::read_whole_file(old_trace).find(" exit 0"), std::string::npos);
    SF_INFO info{};
    // This file held plain text until now, so its opening as sound, with at least one frame, shows
    // that a real recording has taken its place.
    SNDFILE* f = sf_open(old_wav.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    EXPECT_GT(info.frames, 0);
    sf_close(f);
    EXPECT_EQ(partial_files(), std::vector<std::string>{});
}

// One run with standard output sent where `stdout_to` says (a shell redirection: ">/dev/full",
// ">&-"; "" for a file of the test's, whose text comes back in `out`).
test::SrndRun run_with_output(const std::vector<std::string>& args, const std::string& stdout_to) {
    const std::string out_path = test::temp_path("stdout"), err_path = test::temp_path("stderr");
    // The binary and each argument are quoted, because names in these tests contain characters the
    // shell or a terminal would act on. The redirection is deliberately left unquoted, so
    // stdout_to must be shell text written by the test.
    std::string command = test::shell_quoted(SRND_BINARY);
    for (const std::string& a : args) command += " " + test::shell_quoted(a);
    command += " </dev/null " + (stdout_to.empty() ? ">" + test::shell_quoted(out_path) : stdout_to) + " 2>" +
               test::shell_quoted(err_path);
    // When standard output goes elsewhere, nothing creates this file. Removing the last run's copy
    // keeps its text from being returned as this run's output.
    std::filesystem::remove(out_path);
    const int raw = std::system(command.c_str());
    test::SrndRun run;
    // This is the status of the shell, which passes on that of srnd. If the shell's process did
    // not exit normally the result is -1, which matches no expected status in the table.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = std::filesystem::exists(out_path) ? test::read_whole_file(out_path) : "";
    run.err = test::read_whole_file(err_path);
    return run;
}

// Writes a measurement set that is valid except for what `change` alters, so a refusal can be put
// down to that one thing. A null function leaves the set as it is. A failed write is reported
// without ending the test, since a fatal assertion cannot be used in a function that returns a
// value.
std::string sofa_file(const std::string& name, const std::function<void(test::SofaSet&)>& change) {
    test::SofaSet set;
    if (change) change(set);
    const std::string path = test::temp_path(name);
    EXPECT_EQ(test::write_sofa(path, set), "");
    return path;
}

// Hostile files, programs and streams: each run gets its status and its message, changes no file
// that was there, and leaves no temporary file, whatever it was given.
TEST(BadInputRun, HostileInputsGetTheirStatusAndMessageAndLeaveNoFileBehind) {
    const std::string esc = test::write_temp_file("esc.txt", "0.5 key Esc\n");
    const std::string snap = test::write_temp_file("snap.txt", "1 screen\n2 key Esc\n");
    const std::string ten_s = test::write_temp_file("ten.txt", "10 key Esc\n");
    const std::string pages = test::write_temp_file("pages.txt", "0.5 key a\n1 key a\n1.5 key a\n2 key a\n");
    const std::string old_trace = test::write_temp_file("old_trace.txt", "an older trace");
    const std::string old_wav = test::write_temp_file("old.wav", "an older wav");
    const std::string old_plot = test::write_temp_file("old_plot.svg", "an older picture");
    const std::string old_log = test::write_temp_file("old_log.txt", "an older screen log");
    // Nothing opens the other end, so a plain blocking open for reading would wait for ever. The
    // run has to find out what kind of file it is without waiting on it.
    const std::string fifo = test::temp_path("fifo");
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = test::temp_dir();
    // Larger than a script or a program may be, without taking the disk: sparse.
    auto sparse = [](const std::string& name, off_t bytes) {
        const std::string path = test::write_temp_file(name, "");
        EXPECT_EQ(truncate(path.c_str(), bytes), 0);
        return path;
    };
    // One byte over the limit in each case: 16 MiB for a script, 1 MiB for a program. truncate
    // extends the empty file with a hole, which reads as zeros and takes almost no space.
    const std::string big_script = sparse("big.txt", (off_t(16) << 20) + 1);
    const std::string big_program = sparse("big.com", (off_t(1) << 20) + 1);
    const std::string good_sofa = sofa_file("good.sofa", nullptr);
    // The cut is made from a set known to be well formed, so the file starts like a real one and
    // fails part of the way through reading.
    const std::string cut_sofa =
        test::write_temp_file("cut.sofa", test::read_whole_file(good_sofa).substr(0, 1000));
    // The delay is stored in samples: 10000 * 48000 of them at 48000 Hz is the 10000 s that the
    // message must name.
    const std::string late_sofa =
        sofa_file("late.sofa", [](test::SofaSet& s) { s.delay_left = 10000.0 * 48000; });
    const std::string slow_sofa = sofa_file("slow.sofa", [](test::SofaSet& s) { s.rate_hz = 1; });
    const std::string nan_sofa = sofa_file("nan.sofa", [](test::SofaSet& s) {
        s.sample = [](unsigned, unsigned, unsigned) { return std::numeric_limits<double>::quiet_NaN(); };
    });
    // The escape byte would clear the screen if it were echoed to a terminal. The expected
    // messages hold a backslash, x1B and the rest as plain characters, so the raw byte must not
    // reach standard error.
    const std::string escaping = test::write_temp_file("escaping.txt", "1 key \x1b[2J\n");
    // This file is never created. The case needs only the name, which has to come back escaped in
    // the message that the file does not exist.
    const std::string named_with_esc = test::temp_path("a\x1b[2Jb.txt");

    const std::string hrtf_cannot = "srnd: cannot read the head-related impulse responses \"";
    // Given to most of the refused runs, so that each one has existing outputs it could have
    // damaged. All three files, and the older recording, are in the list that is compared after
    // every case.
    const std::vector<std::string> outputs = {"--trace=" + old_trace, "--plot=" + old_plot,
                                              "--screen-log=" + old_log};
    const std::vector<std::string> unchanged = {old_trace, old_wav, old_plot, old_log};
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after --clock=virtual --console=text --audio=none
        int status;
        std::string err;  // the start of standard error
        std::string stdout_to = "";
        // The largest file, in bytes, that the run may write, standing in for a full disk. With
        // 200000 the ten-second trace outgrows it and the write fails with "File too large". By
        // default no limit is set.
        rlim_t file_size_limit = RLIM_INFINITY;
    };
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> headphones = {"--listen=headphones", "--listen-wav=" + old_wav};
    const Case cases[] = {
        {"a trace that cannot be written, a screen log beside it",
         {"--script=" + snap, "--screen-log=" + old_log, "--trace=/dev/full", "--", "-K", "-F" + VOICE},
         74,
         "srnd: writing trace \"/dev/full\": No space left on device\n"},
        {"a disk that fills during the trace",
         {"--script=" + ten_s, "--trace=" + old_trace, "--wav=" + old_wav, "--", "-K", "-F" + VOICE},
         74,
         "srnd: writing trace \"" + old_trace + "\": File too large\n",
         "",
         200000},
        {"a SOFA file cut short", with(with(headphones, outputs), {"--hrtf=" + cut_sofa, "--", "-K"}), 2,
         hrtf_cannot + cut_sofa + "\": "},
        {"a SOFA delay of 10000 s", with(with(headphones, outputs), {"--hrtf=" + late_sofa, "--", "-K"}), 2,
         hrtf_cannot + late_sofa + "\": a delay of 10000 s, outside 0-0.1 s\n"},
        {"a SOFA set measured at 1 Hz", with(outputs, {"--hrtf=" + slow_sofa, "--", "-K"}), 2,
         hrtf_cannot + slow_sofa + "\": a sampling rate of 1 Hz, outside 8000-768000 Hz\n"},
        {"SOFA responses that are not numbers",
         with(with(headphones, outputs), {"--hrtf=" + nan_sofa, "--", "-K"}), 2,
         hrtf_cannot + nan_sofa + "\": a sample that is not a finite number\n"},
        {"a script that never ends", with(outputs, {"--script=/dev/zero"}), 2,
         "srnd: cannot open script \"/dev/zero\": not a regular file\n"},
        {"a program that never ends", with(outputs, {"--exec=/dev/zero"}), 2,
         "srnd: cannot open program \"/dev/zero\": not a regular file\n"},
        {"a script from a FIFO without a writer", with(outputs, {"--script=" + fifo}), 2,
         "srnd: cannot open script \"" + fifo + "\": not a regular file\n"},
        {"a program from a FIFO without a writer", with(outputs, {"--exec=" + fifo}), 2,
         "srnd: cannot open program \"" + fifo + "\": not a regular file\n"},
        {"a folder as the script", with(outputs, {"--script=" + folder}), 2,
         "srnd: cannot open script \"" + folder + "\": Is a directory\n"},
        {"a folder as the program", with(outputs, {"--exec=" + folder}), 2,
         "srnd: cannot open program \"" + folder + "\": Is a directory\n"},
        {"a script too large", with(outputs, {"--script=" + big_script}), 2,
         "srnd: cannot open script \"" + big_script + "\": larger than 16 MiB\n"},
        {"a program too large", with(outputs, {"--exec=" + big_program}), 2,
         "srnd: cannot open program \"" + big_program + "\": larger than 1 MiB\n"},
        {"standard output full", with(outputs, {"--script=" + pages, "-H"}), 74,
         "srnd: writing standard output: No space left on device\n", ">/dev/full"},
        {"standard output closed", with(outputs, {"--script=" + pages, "-H"}), 74,
         "srnd: writing standard output: Bad file descriptor\n", ">&-"},
        {"the help to a full output",
         {"--help"},
         74,
         "srnd: writing standard output: No space left on device\n",
         ">/dev/full"},
        {"control bytes in a script", with(outputs, {"--script=" + escaping}), 2,
         "srnd: script \"" + escaping + "\", line 1: unknown key \"\\x1B[2J\""},
        {"control bytes in a file name", with(outputs, {"--script=" + named_with_esc}), 2,
         "srnd: cannot open script \"" + test::temp_path("a\\x1B[2Jb.txt") +
             "\": No such file or directory\n"},
        {"a trace limit without a trace",
         {"--trace-limit=1M", "--script=" + esc},
         2,
         "srnd: --trace-limit needs --trace=FILE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> before;
        for (const std::string& f : unchanged) before[f] = test::read_whole_file(f);
        test::SrndRun run;
        {
            // The limit belongs to this process and is inherited by the one it starts, so it is
            // held only while the run lasts. It ends with the block, before the checks, so later
            // files written by the test are not cut.
            std::unique_ptr<test::FileSizeLimit> limit;
            if (c.file_size_limit != RLIM_INFINITY)
                limit = std::make_unique<test::FileSizeLimit>(c.file_size_limit);
            run = run_with_output(with({"--clock=virtual", "--console=text", "--audio=none"}, c.args),
                                  c.stdout_to);
        }
        EXPECT_EQ(run.status, c.status) << run.err;
        // Only the start is compared, as some reasons, such as that for the cut SOFA file, come
        // from elsewhere and are not fixed here. Every case in this table expects a message, so
        // none needs the check for an empty one.
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        for (const auto& [f, text] : before) EXPECT_EQ(test::read_whole_file(f), text) << f << " changed";
        EXPECT_EQ(partial_files(), std::vector<std::string>{}) << "no temporary file is left";
    }
}

// A trace stops at its limit with a line that says so, and the run goes on.
TEST(BadInputRun, ATraceStopsAtItsLimitWithALineThatSaysSo) {
    const std::string ten_s = test::write_temp_file("ten.txt", "10 key Esc\n");
    const std::string trace = test::temp_path("limited.txt");
    const std::string wav = test::temp_path("limited.wav");
    const test::SrndRun run =
        test::run_srnd({"--clock=virtual", "--console=text", "--audio=none", "--script=" + ten_s,
                        "--trace=" + trace, "--trace-limit=10K", "--wav=" + wav, "--", "-K", "-F" + VOICE});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = test::read_whole_file(trace);
    // 10K is 10 * 1024 = 10240 bytes, and the closing line has to fit inside it. The lower bound
    // shows that the trace was filled nearly to the limit before it stopped, not cut off early.
    EXPECT_LE(text.size(), 10240u);
    EXPECT_GT(text.size(), 10000u);
    // The search starts at the character before the final newline and so finds the end of the line
    // before the last. What follows it is the last line by itself, which must be the one that
    // names the limit.
    const size_t last = text.rfind('\n', text.size() - 2);
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(text.substr(last + 1).find(" limit 10240\n"), std::string::npos) << text.substr(last + 1);
    // The lines before it are the trace as it would have been.
    EXPECT_EQ(text.find(" exit "), std::string::npos);
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    // The script presses Esc at 10 s, so more than nine seconds of sound shows that the run and
    // its recording went on long after the trace had stopped.
    EXPECT_GT(info.frames, 9 * info.samplerate);
    sf_close(f);
}

// Whether a child of `pid` is the SOFA reader (srnd started again under its name).
bool reading_sofa(pid_t pid) {
    // The kernel lists the children of the process's main thread here as numbers separated by
    // spaces. A reader started from another thread would not be in this list.
    const std::string children =
        test::read_whole_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    size_t at = 0;
    while (at < children.size()) {
        const size_t end = children.find(' ', at);
        const std::string child = children.substr(at, end - at);
        // The command line begins with the name the process was started under, and its arguments
        // are separated by null bytes. Comparing the start is enough to recognise the reader,
        // whatever arguments follow.
        if (test::read_whole_file("/proc/" + child + "/cmdline").rfind("srnd-sofa-reader", 0) == 0)
            return true;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

// A signal while the start-up reads a SOFA file ends the run with its line and its status, and no
// output is left half made: the handlers are there from the start, and the outputs are opened only
// after every input is read, so that even SIGKILL leaves nothing.
TEST(BadInputRun, ASignalDuringTheStartUpLeavesNoTemporaryFile) {
    // The test needs a real measured set, because reading it takes long enough to be caught in the
    // act. Without one on this system it is skipped, not failed.
    if (!std::filesystem::exists(SRND_DEFAULT_SOFA))
        GTEST_SKIP() << "no measured set at " << SRND_DEFAULT_SOFA;
    const std::string trace = test::temp_path("t.txt"), plot = test::temp_path("p.svg");
    const std::string listen = test::temp_path("l.wav");
    // SIGTERM can be handled, so it gives a message and the status 128 + 15 = 143. SIGKILL cannot,
    // so it gives no message and no exit status, and no cleanup can run: the files must not have
    // been opened yet.
    const struct {
        int signal;
        int status;  // -1: killed
        const char* err;
    } cases[] = {{SIGTERM, 128 + SIGTERM, "srnd: stopped by signal TERM\n"}, {SIGKILL, -1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        bool caught = false;
        // Whether the reader is seen is a matter of timing, so there are up to five tries. Only a
        // try in which it was seen is judged.
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            // A copy of its own each time, so that no cache holds its responses and it is read.
            const std::string sofa = test::temp_path("set" + std::to_string(attempt) + ".sofa");
            std::filesystem::copy_file(SRND_DEFAULT_SOFA, sofa,
                                       std::filesystem::copy_options::overwrite_existing);
            const std::string out = test::temp_path("stdout"), err = test::temp_path("stderr");
            test::Child srnd(test::start_srnd(
                {"--clock=real", "--console=text", "--audio=none", "--listen=headphones", "--hrtf=" + sofa,
                 "--listen-wav=" + listen, "--trace=" + trace, "--plot=" + plot, "--", "-K", "-F" + VOICE},
                out, err));
            ASSERT_TRUE(srnd.started());
            // Looks about every 100 microseconds, up to 20000 times, which is at least two
            // seconds. The pause is short because the reader may live only briefly.
            for (int i = 0; i < 20000 && !caught; ++i) {
                caught = reading_sofa(srnd.pid());
                if (!caught) usleep(100);
            }
            // Sent even if the reader was not seen, since the process must be ended and waited for
            // before the next try starts another with the same output files.
            kill(srnd.pid(), c.signal);
            const test::ChildEnd end = srnd.wait_within(60);
            if (!caught) continue;  // the reader was done before it was seen: again
            ASSERT_TRUE(end.in_time) << "still running a minute after the signal (killed)";
            EXPECT_EQ(end.status, c.status);
            EXPECT_EQ(test::read_whole_file(err), c.err);
            EXPECT_EQ(partial_files(), std::vector<std::string>{});
            for (const std::string& f : {trace, plot, listen}) EXPECT_FALSE(std::filesystem::exists(f)) << f;
        }
        // Skipping leaves the whole test, not just this turn of the loop. If SIGTERM cannot be
        // caught in time, SIGKILL is not tried.
        if (!caught)
            GTEST_SKIP() << "the SOFA reader was never seen at work: the start-up was too quick to catch";
    }
}

// 9: a run killed while it records leaves its temporary file, which plays up to its last second.
TEST(BadInputRun, AKilledRecordingPlaysUpToItsLastSecond) {
    const std::string wav = test::temp_path("killed.wav");
    std::filesystem::remove(wav);
    // The wait below looks for exactly one partial file, so any left by an earlier run would hold
    // it up until its time ran out, or be taken for this recording.
    for (const std::string& p : partial_files()) std::filesystem::remove(p);
    test::Child srnd(test::start_srnd(
        {"--clock=real", "--console=text", "--audio=none", "--wav=" + wav, "--", "-K", "-F" + VOICE},
        test::temp_path("stdout"), test::temp_path("stderr")));
    ASSERT_TRUE(srnd.started());
    // Until the recording has run a while: the partial file holds more than two seconds' header (a
    // minute at most: a loaded machine may be slow to start).
    std::vector<std::string> partial;
    // 6000 turns of 10 ms make the minute. Each turn lists the files anew, since the partial file
    // appears only once the recording has been opened.
    for (int i = 0; i < 6000; ++i) {
        usleep(10'000);
        partial = partial_files();
        if (partial.size() != 1) continue;
        SF_INFO info{};
        SNDFILE* f = sf_open(partial[0].c_str(), SFM_READ, &info);
        // The file is closed at once, before the length is judged, so that leaving the loop leaks
        // nothing. After that the pointer is used only to tell whether the open succeeded. An open
        // that fails while the header is being written is simply tried again.
        if (f) sf_close(f);
        if (f && info.frames >= 2 * info.samplerate) break;
    }
    // The run is ended and waited for before the file is opened again, so its contents can no
    // longer change during the checks.
    srnd.kill_and_reap();
    ASSERT_EQ(partial.size(), 1u);
    SF_INFO info{};
    SNDFILE* f = sf_open(partial[0].c_str(), SFM_READ, &info);
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    EXPECT_GE(info.frames, 2 * info.samplerate);
    EXPECT_EQ(info.channels, 2);
    // The header tells no more than the file holds.
    std::vector<int16_t> all(size_t(info.frames) * 2);
    // Reads as many frames as the header claims; getting them all shows that the data is there.
    // The buffer holds two samples a frame, in line with the two channels expected above.
    EXPECT_EQ(sf_readf_short(f, all.data(), info.frames), info.frames);
    sf_close(f);
    EXPECT_FALSE(std::filesystem::exists(wav)) << "only a finished recording takes the name";
    // A killed run cannot remove its own temporary file, so the test does, or the next check for
    // leftovers under this prefix would find it.
    std::filesystem::remove(partial[0]);
}

}  // namespace
