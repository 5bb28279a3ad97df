// Awkward sample files and rates in a whole run: the run goes on, nothing crashes, and nothing of
// the file name reaches the terminal raw.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/srnd_process.h"
#include "support/temp_files.h"

namespace {

// Each run starts srnd as a separate process in virtual time with a script that presses Esc, then
// judges it by its exit status and captured text. The rate test also opens the recording through
// this helper, which takes the rate from the WAV header. A file that cannot be opened gives -1, so
// a missing recording fails the comparison.
int wav_rate(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return info.samplerate;
}

TEST(SampleFileRun, ARateTheCardRefusesPlaysAtTheClockTheOpenLeft) {
    const std::string out = test::temp_path("out.wav");
    const std::string script = test::write_temp_file("script", "1.0 key Esc\n");
    const test::SrndRun run = test::run_srnd({"--clock=virtual", "--console=text", "--audio=none",
                                              "--wav=" + out, "--script=" + script, "--", "-K", "-R50000",
                                              "-F" + std::string(SRND_SOURCE_DIR) + "/samples/voice.raw"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Using 50000 sample rate"), std::string::npos);
    // Half of 11048 rather than of the nominal 11025: the figure agrees with 1193180 / 108 / 2 =
    // 5523.98, rounded.
    EXPECT_EQ(wav_rate(out), 5524) << "11025 channel samples a second shared by two channels";
}

TEST(SampleFileRun, FilesThatCannotBeReadAreReportedAndTheRunGoesOn) {
    std::string dir = test::temp_dir();
    dir.pop_back();  // the folder itself, no trailing slash
    const std::string unreadable = test::write_temp_file("unreadable.raw", std::string(100, '\x80'));
    // Permissions go only after the contents are written.
    chmod(unreadable.c_str(), 0);
    const std::string control = "a\x1b[31mb\x07.raw";  // an escape sequence and a bell in the name
    const std::string script = test::write_temp_file("script", "0.5 key Esc\n");
    // A bare literal among these std::string values would keep the list's type from being deduced.
    // The empty name makes the argument a plain -F.
    for (const std::string& name : {dir, std::string("/nonexistent/x.raw"), std::string(""), unreadable,
                                    control, std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        const test::SrndRun run = test::run_srnd({"--clock=virtual", "--console=text", "--audio=none",
                                                  "--script=" + script, "--", "-K", "-F" + name});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "no raw escape byte reaches the terminal";
        EXPECT_EQ(run.out.find('\x07'), std::string::npos);
        // Only the message check is skipped; the status and raw-byte checks above have already run
        // for this name.
        if (name == unreadable && geteuid() == 0) continue;  // root reads it all the same
        EXPECT_NE(run.out.find("Unable to open the input file!!!"), std::string::npos);
    }
    const test::SrndRun shown = test::run_srnd({"--clock=virtual", "--console=text", "--audio=none",
                                                "--script=" + script, "--", "-K", "-F" + control});
    EXPECT_NE(shown.out.find("a\u2190[31mb.raw"), std::string::npos)
        << "the escape shown as its CP437 glyph; the bell rings (silently here), as the BIOS teletype does";
}

}  // namespace
