// The libraries loaded on demand: a run that needs none of them runs without them, and a run that
// needs one the machine lacks says which and why, with the bad-input status, before it starts.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lazy/shared_library.h"
#include "support/srnd_process.h"

namespace {

// Both helpers report failure by returning null and filling `error`. The text is checked as well
// as the null, because the tests below look for the same "cannot load NAME: " opening in what srnd
// prints.
TEST(SharedLibrary, AMissingLibraryOrFunctionIsNamedInTheReason) {
    std::string error;
    EXPECT_EQ(host::open_shared_library("libsrnd-no-such-library.so.9", "the missing one", error), nullptr);
    EXPECT_EQ(error.rfind("cannot load the missing one: ", 0), 0u) << error;
    EXPECT_NE(error.find("libsrnd-no-such-library.so.9"), std::string::npos) << error;

    error.clear();
    // libm.so.6 is glibc's maths library, so it serves as one that loads; the two lookups then
    // tell a function it has from one it lacks.
    void* libm = host::open_shared_library("libm.so.6", "libm", error);
    ASSERT_NE(libm, nullptr) << error;
    EXPECT_NE(host::library_symbol(libm, "cos", "libm", error), nullptr);
    EXPECT_EQ(host::library_symbol(libm, "srnd_no_such_function", "libm", error), nullptr);
    EXPECT_EQ(error, "cannot load libm: its library has no srnd_no_such_function");
}

// srnd run with dlopen failing for `hidden` (tests/lazy/hide_libraries.cpp preloaded).
test::SrndRun run_without(const std::string& hidden, const std::vector<std::string>& args) {
    ::setenv("LD_PRELOAD", SRND_HIDE_LIBRARIES, 1);
    ::setenv("SRND_TEST_HIDDEN_LIBRARIES", hidden.c_str(), 1);
    // The sanitizers' runtime would otherwise refuse to come after a preloaded library.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Copied before the setenv below, which may invalidate the pointer getenv returned.
    const std::string asan_before = asan ? asan : "";
    ::setenv("ASAN_OPTIONS", (asan_before + (asan ? ":" : "") + "verify_asan_link_order=0").c_str(), 1);
    // The child inherits the environment as it stands here, so the variables are set before this
    // call and put back after it; left set, they would hide libraries from later plain runs too.
    test::SrndRun run = test::run_srnd_once(args, "_without");
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("SRND_TEST_HIDDEN_LIBRARIES");
    // The old pointer is only tested for null here, which tells a variable that was unset from one
    // that was set but empty.
    if (asan)
        ::setenv("ASAN_OPTIONS", asan_before.c_str(), 1);
    else
        ::unsetenv("ASAN_OPTIONS");
    return run;
}

// The preloaded dlopen compares whole names between commas, so each soname is spelt out with its
// version and without spaces; a name that differs hides nothing.
const std::string ALL =
    "libsndfile.so.1,libfftw3f.so.3,libfftw3.so.3,libmysofa.so.1,libx86emu.so.3,libSDL2-2.0.so.0,"
    "libcairo.so.2,libfontconfig.so.1,libspeexdsp.so.1";

TEST(LazyLibraries, ARunThatNeedsNoneRunsWithoutThem) {
    if (!test::demo_program_present()) GTEST_SKIP() << "the demo program is not in this tree";
    const std::string pages = test::write_temp_file("lazy_pages.txt", "1 key Enter\n2 key a\n3 key Esc\n");
    const std::string keys = test::write_temp_file("lazy_keys.txt", "1 key a\n2 key Esc\n");
    const std::string voice = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
    const std::string wav = test::temp_path("lazy_card.wav"), speakers = test::temp_path("lazy_speakers.wav");
    // --version names them all without loading one: the same text with all of them hidden.
    const test::SrndRun version = test::run_srnd_once({"--version"});
    const test::SrndRun version_without = run_without(ALL, {"--version"});
    EXPECT_EQ(version_without.status, 0) << version_without.err;
    EXPECT_EQ(version_without.out, version.out);
    // The first run asks for no output file; the second writes two WAVs while libsndfile is
    // hidden, and those are what the loop after this one reads back.
    for (const std::vector<std::string>& program :
         {std::vector<std::string>{"--script=" + pages, "--", "-H"},
          std::vector<std::string>{"--script=" + keys, "--wav=" + wav, "--speakers-wav=" + speakers, "--",
                                   "-K", "-F" + voice}}) {
        std::vector<std::string> args{"--clock=virtual", "--console=text", "--audio=none"};
        args.insert(args.end(), program.begin(), program.end());
        const test::SrndRun run = run_without(ALL, args);
        EXPECT_EQ(run.status, 0) << program.back() << ": " << run.err;
        EXPECT_FALSE(run.out.empty()) << program.back();
    }
    // The WAVs are written without libsndfile, and read back with it.
    for (const std::string& path : {wav, speakers}) {
        // Zeroed because sf_open looks at the format field when it opens a file for reading. The
        // hiding applied to the child process only, so libsndfile works normally here.
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << path;
        EXPECT_GT(info.frames, 11025) << path;  // two seconds at the card's rate at least
        sf_close(f);
    }
}

TEST(LazyLibraries, ARunThatNeedsAMissingOneSaysWhichAndStopsBeforeItStarts) {
    const std::string voice = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
    const std::string esc = test::write_temp_file("lazy_esc.txt", "1 key Esc\n");
    // CD 20 is the instruction int 20h, which ends a DOS program, so these two bytes are a
    // complete .COM file.
    const std::string program = test::write_temp_file("lazy_prog.com", std::string("\xCD\x20", 2));
    const std::string wav = test::temp_path("lazy_out.wav");
    const std::string line_in = test::write_temp_file("lazy_li.raw", std::string(64, '\0'));
    struct Case {
        std::string hidden;
        std::vector<std::string> args;  // before -- -K -Fvoice.raw
        std::string says;               // in the one line on standard error
    };
    // Each case hides one library and gives options that need it. The three headphone cases share
    // their options and differ only in what is hidden, so the message has to tell libmysofa and
    // the two precisions of FFTW apart.
    const std::vector<Case> cases{
        {"libsndfile.so.1",
         {"--wav=" + wav, "--line-in=" + line_in},
         "\"" + line_in + "\": cannot load libsndfile: "},
        {"libmysofa.so.1", {"--listen=headphones", "--listen-wav=" + wav}, "cannot load libmysofa: "},
        {"libfftw3f.so.3",
         {"--listen=headphones", "--listen-wav=" + wav},
         "cannot load FFTW (single precision): "},
        {"libfftw3.so.3",
         {"--listen=headphones", "--listen-wav=" + wav},
         "cannot load FFTW (double precision): "},
        {"libx86emu.so.3", {"--exec=" + program}, "--exec: cannot load libx86emu: "},
    };
    for (const Case& c : cases) {
        // The cases share this path, so it is cleared first: a file found after the run can then
        // only come from that run, which would mean it had started before it stopped.
        std::filesystem::remove(wav);
        std::vector<std::string> args{"--clock=virtual", "--console=text", "--audio=none", "--script=" + esc};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--", "-K", "-F" + voice});
        const test::SrndRun run = run_without(c.hidden, args);
        EXPECT_EQ(run.status, 2) << c.args.front() << ": " << run.err;
        EXPECT_EQ(run.err.rfind("srnd: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // The preloaded dlopen returns null without calling the real one, so the soname must reach
        // the message even though the loader recorded no error for it.
        EXPECT_NE(run.err.find(c.hidden), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(wav)) << c.args.front();
    }
}

// The audio device's resampler is speexdsp: without it there is no device, said once, and the run
// goes on silent as it does without any device.
TEST(LazyLibraries, ADeviceWithoutItsResamplerIsNoDeviceAndTheRunGoesOn) {
    const std::string esc = test::write_temp_file("lazy_esc_real.txt", "0.3 key Esc\n");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL's dummy driver needs no sound hardware, so the missing resampler, not the machine,
    // decides whether there is a device. Unlike the cases above, this ends with status 0.
    const test::SrndRun run =
        run_without("libspeexdsp.so.1",
                    {"--clock=real", "--console=text", "--audio=auto", "--script=" + esc, "--", "-K"});
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("srnd: no audio device (cannot load speexdsp: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("libspeexdsp.so.1"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
