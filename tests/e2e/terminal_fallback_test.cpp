// A terminal that cannot host the screen console (TERM unknown, unset or "dumb") gets the text
// console with a one-line notice instead of curses' own end (status 1, a half-made recording left
// behind) or a screen drawn on one line; the run plays, ends by Esc and puts its files in place.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/srnd_process.h"
#include "support/temp_files.h"
#include "support/wav_file.h"

namespace {

struct TerminalRun {
    int status = -1;
    std::string shown;  // all that srnd wrote to its terminal
};

// srnd on a pseudo-terminal of `cols` x `rows` with `env` set; Esc is typed once `ready` has been
// shown and `also_ready`, when given, holds.
TerminalRun run_at_terminal(const std::vector<test::EnvSetting>& env, const std::vector<std::string>& args,
                            const std::string& ready, unsigned short cols = 100, unsigned short rows = 30,
                            const std::function<bool()>& also_ready = {}) {
    TerminalRun run;
    int master = -1;
    // The terminal's own consoles: no display for a window to open on.
    std::vector<test::EnvSetting> settings{{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}};
    settings.insert(settings.end(), env.begin(), env.end());
    test::Child srnd(test::start_srnd_on_terminal(args, settings, cols, rows, master));
    if (!srnd.started()) return run;
    // Until the terminal's other side closes (srnd has ended), two minutes at most: a loaded machine
    // may take long to show `ready`, and a run that hangs is killed (status -1).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool typed = false, closed = false;
    while (!closed && std::chrono::steady_clock::now() < give_up) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) == 1) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            closed = n <= 0;
            if (n > 0) run.shown.append(buffer, size_t(n));
        }
        if (!typed && run.shown.find(ready) != std::string::npos && (!also_ready || also_ready())) {
            typed = write(master, "\033", 1) == 1;
        }
    }
    const test::ChildEnd end = srnd.wait_within(closed ? 60 : 0);
    close(master);
    run.status = end.in_time ? end.status : -1;
    return run;
}

size_t partial_files_in(const std::string& folder) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        n += entry.path().filename().string().find(".partial-") != std::string::npos;
    return n;
}

// Whether a recording under way in `folder` has sound on disk yet (more than its header).
bool recording_has_sound(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::error_code ec;
        if (entry.path().filename().string().find(".partial-") != std::string::npos &&
            entry.file_size(ec) > 44)
            return true;
    }
    return false;
}

TEST(TerminalFallback, AnUnfitTerminalGetsTheTextConsoleAndTheRunGoesOn) {
    const std::string sample = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
    struct Case {
        const char* term;    // null: unset
        const char* notice;  // null: the screen console, no notice
    } cases[] = {
        {"nosuchterm",
         "srnd: TERM=nosuchterm is not a terminal that terminfo knows: the program's output as text"},
        {"dumb", "srnd: TERM=dumb cannot move its cursor: the program's output as text"},
        {nullptr, "srnd: TERM is not set: the program's output as text"},
        {"xterm", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "(unset)");
        const std::string wav = test::temp_path(std::string("run_") + (c.term ? c.term : "unset") + ".wav");
        // Esc once the recording has sound: typed as soon as the status shows, it may reach the
        // program at the machine time the playback began, and the recording is rightly empty.
        const std::string folder = std::filesystem::path(wav).parent_path().string();
        const TerminalRun run =
            run_at_terminal({{"TERM", c.term}, {"LC_ALL", "C.UTF-8"}},
                            {"--audio=none", "--wav=" + wav, "--", "-K", "-F" + sample}, "Mixer channel is",
                            100, 30, [&] { return recording_has_sound(folder); });
        if (run.status == -1 && run.shown.empty()) GTEST_SKIP() << "no pseudo-terminal here";
        EXPECT_EQ(run.status, 0) << run.shown;
        if (c.notice) {
            EXPECT_NE(run.shown.find(c.notice), std::string::npos) << run.shown;
            EXPECT_EQ(run.shown.find("\033["), std::string::npos)
                << "no escape sequences for a terminal that has none";
        } else {
            EXPECT_EQ(run.shown.find("srnd: "), std::string::npos) << run.shown;
        }
        EXPECT_GT(test::read_wav_file(wav).frames(), 0u) << "the recording put in place";
        EXPECT_EQ(partial_files_in(folder), 0u);
    }
}

// In a locale without UTF-8 the terminal is taken to show ASCII only: the screen, the meter and the
// host line are drawn in ASCII and the terminal's line drawing, never a byte above 7Fh.
TEST(TerminalCharset, ALocaleWithoutUtf8GetsAsciiAndLineDrawing) {
    const std::string sample = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
    struct Case {
        const char* locale;
        bool eight_bit;  // whether bytes above 7Fh are written
    } cases[] = {{"C", false}, {"POSIX", false}, {"C.UTF-8", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const TerminalRun run =
            run_at_terminal({{"TERM", "xterm"}, {"LANG", c.locale}, {"LC_ALL", c.locale}},
                            {"--audio=none", "--", "-K", "-F" + sample}, "Mixer channel is");
        if (run.status == -1 && run.shown.empty()) GTEST_SKIP() << "no pseudo-terminal here";
        EXPECT_EQ(run.status, 0);
        const bool eight_bit =
            std::any_of(run.shown.begin(), run.shown.end(), [](char b) { return (b & 0x80) != 0; });
        EXPECT_EQ(eight_bit, c.eight_bit);
        EXPECT_NE(run.shown.find("ESC ends"), std::string::npos) << "the host line";
        EXPECT_NE(run.shown.find("dB"), std::string::npos) << "the meter";
    }
}

// The most common window sizes show the meter's line and keep the sound and the clock on the host
// line, though the emulated screen loses rows (its blank top rows, during playback).
TEST(TerminalSize, SmallWindowsShowTheMeterAndTheHostLine) {
    const std::string sample = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
    struct Case {
        unsigned short cols, rows;
    } cases[] = {{80, 24}, {80, 25}, {90, 30}, {120, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
        const TerminalRun run =
            run_at_terminal({{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}},
                            {"--audio=none", "--", "-K", "-F" + sample}, "dB", c.cols, c.rows);
        if (run.status == -1 && run.shown.empty()) GTEST_SKIP() << "no pseudo-terminal here";
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.shown.find("dB"), std::string::npos) << "the meter";
        EXPECT_NE(run.shown.find("no audio (--audio=none)"), std::string::npos)
            << "the sound, on the host line";
        // (The window's last cell is written apart, so that the terminal does not scroll.)
        EXPECT_NE(run.shown.find("real cloc"), std::string::npos) << "the clock";
        EXPECT_EQ(run.shown.find("window too small"), std::string::npos) << "what plays comes first";
        EXPECT_NE(run.shown.find("Mixer channel is"), std::string::npos) << "the program's status";
    }
}

}  // namespace
