// "srnd -H > help.txt" at a terminal: the program's output goes to the file while it waits for keys
// typed at the terminal, which says so instead of staying blank.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <string>

#include "support/srnd_process.h"
#include "support/text_count.h"

namespace {

// What srnd wrote to the terminal within `ms`, until `until` appears.
std::string read_terminal(int terminal, const std::string& until, int ms) {
    std::string seen;
    for (int waited = 0; waited < ms && seen.find(until) == std::string::npos; waited += 10) {
        pollfd p{terminal, POLLIN, 0};
        if (poll(&p, 1, 10) != 1) continue;
        char buffer[512];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, size_t(n));
    }
    return seen;
}

TEST(OutputElsewhere, TheTerminalSaysWhereTheOutputGoesAndTakesTheKeys) {
    const std::string out = test::temp_path("help.txt");
    int terminal = -1;
    const pid_t pid = test::start_srnd_at_keyboard({"--audio=none", "-H"}, out, "", terminal);
    if (pid < 0 && terminal < 0) GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_GT(pid, 0);
    const std::string notice = read_terminal(terminal, "Ctrl-] to quit)", 5000);
    EXPECT_NE(
        notice.find("srnd: the program writes to standard output, not to this terminal; it takes its keys "
                    "from here"),
        std::string::npos)
        << notice;
    const std::string prompt = "Type a key to continue...";
    for (size_t page = 1; page <= 3; ++page) {
        for (int i = 0; i < 500 && test::count_of(test::read_whole_file(out), prompt) < page; ++i)
            usleep(10'000);
        ASSERT_EQ(test::count_of(test::read_whole_file(out), prompt), page);
        ASSERT_EQ(write(terminal, " ", 1), 1);
    }
    int status = -1;
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10'000);
    if (!WIFEXITED(status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test::read_whole_file(out).find("srnd:"), std::string::npos) << "the notice is not in the file";
}

}  // namespace
