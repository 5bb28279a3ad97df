// Programs that would keep the host busy for ever: an 8259 line that never stops interrupting, a
// string without its end, output without end. Each run ends at --timeout with output bounded by the
// console's time, and on a terminating signal when there is no timeout.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/srnd_process.h"

namespace {

std::string program(const char* name) {
    return std::string(SRND_CPU_PROGRAMS) + "/" + name + ".com";
}

// The exit status, or -1 when the process has not ended after `seconds` of wall time: then it is
// killed, so that a run that hangs fails the test instead of holding up the suite.
int status_or_kill(test::Child& srnd, double seconds) {
    const test::ChildEnd end = srnd.wait_within(seconds);
    return end.in_time ? end.status : -1;
}

// Whether the trace of the run writing `trace` has events on disk yet (it is put in place under its
// own name only at the end).
bool has_partial_trace(const std::string& trace) {
    const std::filesystem::path path(trace);
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().rfind(path.filename().string() + ".partial", 0) == 0 &&
            entry.file_size() > 0)
            return true;
    return false;
}

struct Endless {
    const char* program;
    int status_at_timeout;
    const char* message;      // how standard error begins at the timeout
    bool runs_until_stopped;  // without a timeout it goes on until a signal
};

const Endless ENDLESS[] = {
    {"level_timer_storm", 124, "srnd: timeout: the run did not end within 0.100 s of machine time\n", true},
    {"endless_characters", 124, "srnd: timeout: the run did not end within 0.100 s of machine time\n", true},
    {"endless_strings", 124, "srnd: timeout: the run did not end within 0.100 s of machine time\n", true},
    {"no_dollar", 125,
     "srnd: machine fault: INT 21h function 09h: the string at 5000:0000 has no '$' in its segment, which "
     "DOS "
     "would write for ever",
     false},
};

const std::vector<std::string> VIRTUAL = {"--clock=virtual", "--console=cp437", "--audio=none"};

TEST(EndlessProgram, EndsAtTheTimeoutWithOutputBoundedByTheConsolesTime) {
    // A character through the BIOS teletype takes 100 ns of machine time: a tenth of a second
    // holds a million of them.
    const size_t most_bytes = 1'000'000;
    for (const Endless& r : ENDLESS) {
        SCOPED_TRACE(r.program);
        const std::string out = test::temp_path("endless_out"), err = test::temp_path("endless_err");
        std::vector<std::string> args = VIRTUAL;
        args.insert(args.end(), {"--timeout=0.1", "--exec=" + program(r.program)});
        test::Child srnd(test::start_srnd(args, out, err));
        ASSERT_TRUE(srnd.started());
        EXPECT_EQ(status_or_kill(srnd, 120), r.status_at_timeout)
            << "still running after two minutes, killed";
        EXPECT_EQ(test::read_whole_file(err).rfind(r.message, 0), 0u) << test::read_whole_file(err);
        EXPECT_LE(std::filesystem::file_size(out), most_bytes);
    }
}

TEST(EndlessProgram, StopsOnATerminatingSignal) {
    const struct {
        int signal;
        const char* line;
    } signals[] = {{SIGTERM, "srnd: stopped by signal TERM\n"}, {SIGINT, "srnd: stopped by signal INT\n"}};
    for (const Endless& r : ENDLESS) {
        if (!r.runs_until_stopped) continue;
        for (const auto& s : signals) {
            SCOPED_TRACE(std::string(r.program) + ", " + s.line);
            const std::string out = test::temp_path("endless_out"), err = test::temp_path("endless_err");
            const std::string trace = test::temp_path("endless_trace");
            std::filesystem::remove(trace);
            std::vector<std::string> args = VIRTUAL;
            args.insert(args.end(), {"--trace=" + trace, "--exec=" + program(r.program)});
            test::Child srnd(test::start_srnd(args, out, err));
            ASSERT_TRUE(srnd.started());
            // Once the trace has some of the program's events, the program is in its loop.
            for (int i = 0; i < 3000 && !has_partial_trace(trace); ++i) usleep(10'000);
            kill(srnd.pid(), s.signal);
            EXPECT_EQ(status_or_kill(srnd, 120), 128 + s.signal) << "still running after two minutes, killed";
            EXPECT_EQ(test::read_whole_file(err), s.line);
        }
    }
}

// At a terminal the host's quit key acts while the 8259 keeps interrupting, and the terminal is
// given back as it was.
TEST(EndlessProgram, TheQuitKeyActsAtATerminalAndGivesItBack) {
    const std::string out = test::temp_path("endless_out"), err = test::temp_path("endless_err");
    int keyboard = -1;
    test::Child srnd(test::start_srnd_at_keyboard(
        {"--console=text", "--audio=none", "--exec=" + program("level_timer_storm")}, out, err, keyboard));
    if (!srnd.started() && keyboard < 0) GTEST_SKIP() << "no pseudo-terminal here";
    ASSERT_TRUE(srnd.started());
    // Once the host has the terminal in raw mode, the run is under way.
    struct termios t {};
    for (int i = 0; i < 3000 && (tcgetattr(keyboard, &t) != 0 || (t.c_lflag & ICANON)); ++i) usleep(10'000);
    ASSERT_FALSE(t.c_lflag & ICANON) << "the host never took the terminal";
    usleep(200'000);
    ASSERT_EQ(write(keyboard, "\x1d", 1), 1);
    EXPECT_EQ(status_or_kill(srnd, 120), 130) << "still running after two minutes, killed";
    ASSERT_EQ(tcgetattr(keyboard, &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON) << "the terminal is given back";
    EXPECT_TRUE(t.c_lflag & ECHO);
    close(keyboard);
}

}  // namespace
