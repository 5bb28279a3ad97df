// The keyboard's terminal hangs up (its window closed, the connection gone) while srnd waits for a
// key: the person is gone, so the run ends as a hang-up signal ends it, at once, and does not
// spin on an input that says "end" at every look (a run left so once burned a core for an hour).
// The terminal is not srnd's controlling terminal here, so no SIGHUP comes: the end is seen on
// the input alone.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/srnd_process.h"
#include "support/temp_files.h"

namespace {

// What the terminal's other side shows, read until `ready` is among it (at most `seconds`).
bool wait_until_shown(int terminal, const std::string& ready, double seconds) {
    std::string shown;
    for (int waited = 0; waited < int(seconds * 1000); waited += 10) {
        pollfd p{terminal, POLLIN, 0};
        if (poll(&p, 1, 10) == 1) {
            char buffer[4096];
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            if (n <= 0) return false;
            shown.append(buffer, size_t(n));
            if (shown.find(ready) != std::string::npos) return true;
        }
    }
    return false;
}

TEST(KeyboardHangUp, TheRunEndsAsForAHangUpSignalWithoutSpinning) {
    if (!test::demo_program_present()) GTEST_SKIP() << "the demo program (app/main.cpp) is not in this tree";
    const std::string sample = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
    struct Case {
        const char* what;
        bool whole_terminal;  // the screen console (all on the terminal), else the text console
        std::vector<std::string> args;
        const char* ready;  // shown once the program waits for keys
    } cases[] = {
        {"text console, a page waiting for its key", false, {"--audio=none", "-H"}, "Type a key to continue"},
        {"text console, the playback",
         false,
         {"--audio=none", "--", "-K", "-F" + sample},
         "Mixer channel is"},
        {"screen console, a page waiting for its key",
         true,
         {"--audio=none", "-H"},
         "Type a key to continue"},
        {"screen console, the playback",
         true,
         {"--audio=none", "--", "-K", "-F" + sample},
         "Mixer channel is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = test::temp_path("stdout"), err = test::temp_path("stderr");
        int terminal = -1;
        test::Child srnd(c.whole_terminal ? test::start_srnd_on_terminal(c.args,
                                                                         {{"TERM", "xterm"},
                                                                          {"LC_ALL", "C.UTF-8"},
                                                                          {"DISPLAY", nullptr},
                                                                          {"WAYLAND_DISPLAY", nullptr}},
                                                                         100, 30, terminal)
                                          : test::start_srnd_at_keyboard(c.args, out, err, terminal));
        if (!srnd.started() && terminal < 0) GTEST_SKIP() << "no pseudo-terminal here";
        ASSERT_TRUE(srnd.started());
        const bool waiting = c.whole_terminal ? wait_until_shown(terminal, c.ready, 60)
                                              : test::wait_for_text_in_file(out, c.ready, 60);
        ASSERT_TRUE(waiting) << "\"" << c.ready << "\" not shown within a minute";
        const double cpu_before = srnd.cpu_seconds();
        close(terminal);  // the hang-up
        const test::ChildEnd end = srnd.wait_within(60);
        const double burned = end.cpu_seconds - cpu_before;
        if (!end.in_time) {
            ADD_FAILURE() << "still running a minute after the hang-up (killed), " << burned
                          << " s of CPU burned meanwhile";
            continue;
        }
        EXPECT_EQ(end.status, 129);
        if (!c.whole_terminal) {
            EXPECT_EQ(test::read_whole_file(err), "srnd: stopped by signal HUP: the terminal hung up\n");
        }
        // Ending takes a few hundredths of a second of work; a run that polls its dead input again and
        // again burns a core for as long as it goes on.
        EXPECT_LT(burned, 2.0);
    }
}

}  // namespace
