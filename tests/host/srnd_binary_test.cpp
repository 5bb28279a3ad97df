// srnd end to end: the built binary, its command line, exit statuses and outputs.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "support/srnd_process.h"
#include "support/text_count.h"

namespace {

using test::count_of;
using test::run_srnd;
using test::write_temp_file;

// Belongs in the test body itself, before anything that needs the program: GTEST_SKIP returns from
// the function it stands in, so inside a helper it would leave the test running.
#define REQUIRE_DEMO_PROGRAM()         \
    if (!test::demo_program_present()) \
    GTEST_SKIP() << "the demo program (app/main.cpp) is not in this tree yet"

size_t lines_of(const std::string& text) {
    // Counts line ends, so text after the last one is not a line.
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// The program's line ends as DOS's C runtime writes them (CR LF) or as they were printed (LF).
std::string with_lf_line_ends(std::string text) {
    // After the erase, at is the position of the LF, so the search goes on from there. A CR that
    // is not followed by LF stays.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

bool is_hex(const std::string& s, size_t digits) {
    // The length is exact and lower case is refused: "0388" passes as 4 digits, "388" and "0f"
    // fail.
    return s.size() == digits && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}
bool is_decimal(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool is_far(const std::string& s) {
    // The length comes first, as it makes s[4] and both substr calls valid. A good value is
    // "0C00:0010".
    return s.size() == 9 && s[4] == ':' && is_hex(s.substr(0, 4), 4) && is_hex(s.substr(5), 4);
}

// One trace line: "T kind fields", single spaces, upper-case hex.
bool is_trace_line(const std::string& line) {
    std::vector<std::string> f;
    for (size_t start = 0;;) {
        const size_t space = line.find(' ', start);
        // For the last field space is npos, and the large count that results makes substr take the
        // rest of the line. Two spaces in a row, or one at the end, give an extra empty field,
        // which fails the count or the digit checks: "5 irq 7 " has four fields, not three.
        f.push_back(line.substr(start, space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    // Checked before f[1] is read, as a line without a space has one field only.
    if (f.size() < 3 || !is_decimal(f[0])) return false;
    const std::string& kind = f[1];
    if (kind == "in" || kind == "out") return f.size() == 4 && is_hex(f[2], 4) && is_hex(f[3], 2);
    if (kind == "int" || kind == "call") {
        // Seven fields: the time, the kind, the target and four words. The target is a two-digit
        // number for "int" and a segment:offset address for "call".
        if (f.size() != 7 || !(kind == "int" ? is_hex(f[2], 2) : is_far(f[2]))) return false;
        return std::all_of(f.begin() + 3, f.end(), [](const std::string& r) { return is_hex(r, 4); });
    }
    if (kind == "irq" || kind == "exit") return f.size() == 3 && is_decimal(f[2]);
    if (kind == "vec") return f.size() == 4 && is_hex(f[2], 2) && is_far(f[3]);
    return false;
}

// Tests the checker itself, since one that accepted everything would make the trace test below
// meaningless.
TEST(SrndBinary, TraceLineChecker) {
    for (const char* good :
         {"1 in 0021 B8", "2 out 0388 0F", "3 int 21 4C00 00AB 0001 FFFF",
          "4 call 0C00:0010 4C00 00AB 0001 FFFF", "5 irq 7", "6 vec 0F 0D10:00A0", "7 exit 255"})
        EXPECT_TRUE(is_trace_line(good)) << good;
    for (const char* bad : {"1 in 21 B8", "2 out 0388 0f", "3 int 21 4C00 00AB 0001", "x irq 7", "5 irq 7 ",
                            "6 vec 0F 0D10-00A0", "7 exit", "8 jump 0000:0000"})
        EXPECT_FALSE(is_trace_line(bad)) << bad;
}

TEST(SrndBinary, BadInputIsOneLineAndStatus2WithNothingRun) {
    const std::string good_script = write_temp_file("good_script.txt", "1 key Esc\n");
    const std::string bad_script = write_temp_file("bad_script.txt", "1 key Esc\n# fine\n2 key Escape\n");
    const std::string screen_script = write_temp_file("screen_script.txt", "1 screen\n");
    const std::string trace = test::temp_path("never_written_trace.txt");
    std::remove(trace.c_str());
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--bogus"}, "srnd: The following argument was not expected: --bogus\n"},
        {{"--console=vga"}, "srnd: --console: \"vga\" is not auto, window, screen, text or cp437\n"},
        {{"--timeout=soon"}, "srnd: --timeout: \"soon\" is not a positive number of seconds\n"},
        {{"--clock=sideways", "-H"}, "srnd: --clock: \"sideways\" is not real or virtual\n"},
        {{"--script=/nonexistent/s.txt"},
         "srnd: cannot open script \"/nonexistent/s.txt\": No such file or directory\n"},
        {{"--script=" + bad_script, "--trace=" + trace},
         "srnd: script \"" + std::string(bad_script) + "\", line 3: unknown key \"Escape\""},
        {{"--script=" + screen_script},
         "srnd: script \"" + screen_script + "\", line 1: screen needs --screen-log=FILE\n"},
        {{"--script=" + good_script, "--trace=/nonexistent/t.txt"},
         "srnd: cannot open trace \"/nonexistent/t.txt\": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const test::SrndRun r = run_srnd(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "") << c.args[0];
    }
    // Option mistakes are followed by the short usage; input-file mistakes are one line.
    EXPECT_NE(run_srnd({"--bogus"}).err.find("Usage: srnd"), std::string::npos);
    EXPECT_EQ(lines_of(run_srnd({"--script=/nonexistent/s.txt"}).err), 1u);
    EXPECT_FALSE(std::filesystem::exists(trace));
}

// A host option after the program's arguments is the program's, as the rule says, but a person who
// put it there meant otherwise: one warning says so and the run goes on.
TEST(SrndBinary, AHostOptionAmongTheProgramsArgumentsWarnsAndTheRunGoesOn) {
    const std::string wav = test::temp_path("misplaced.wav");
    std::remove(wav.c_str());
    const test::SrndRun r =
        run_srnd({"--clock=virtual", "--console=text", "--audio=none", "-K", "--wav=" + wav, "-X"});
    EXPECT_NE(r.status, 2);
    EXPECT_EQ(r.err.rfind("srnd: warning: \"--wav=" + wav + "\" comes after the program's arguments", 0), 0u)
        << r.err;
    EXPECT_NE(r.out.find("Taking input from the keyboard only\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Swapping left and right channels\r\n"), std::string::npos) << r.out;  // after it
    EXPECT_FALSE(std::filesystem::exists(wav));
}

TEST(SrndBinary, HelpTellsTheOptions) {
    const test::SrndRun r = run_srnd({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option :
         {"--console=screen", "--console=text", "--console=cp437", "--clock=real", "--clock=virtual",
          "--script=FILE", "--screen-log=FILE", "--trace=FILE", "--timeout=SECONDS"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// One key for each of the three page prompts, a second apart.
const char* const THREE_KEYS = "1 key Enter\n2 key a\n3 key Esc\n";
// The twelve line ends are plain LF, so output with CR LF has to pass through with_lf_line_ends
// before it is compared.
const std::string INTRO = std::string(12, '\n') + "This program demonstrates a close approximation";
const std::string PROMPT = "Type a key to continue...";
const std::string USAGE_END = "Other devices, such as, the FM chip may be selected via keys 0-7.\n\n";

TEST(SrndBinary, HelpPagesDrivenByTheScriptInCp437) {
    REQUIRE_DEMO_PROGRAM();
    const std::string script = write_temp_file("three_keys.txt", THREE_KEYS);
    test::SrndRun r = run_srnd({"--clock=virtual", "--console=cp437", "--script=" + script, "--", "-H"});
    EXPECT_EQ(r.status, 0) << r.err;
    r.out = with_lf_line_ends(r.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(INTRO, 0), 0u);
    // As many prompts as keys in the script: each key turned one page.
    EXPECT_EQ(count_of(r.out, PROMPT), 3u);
    EXPECT_NE(r.out.find("\xDA\xC4\xC4"), std::string::npos);  // ┌── as its code page 437 bytes
    // If the output were shorter, the subtraction below would wrap to a huge position and substr
    // would throw.
    ASSERT_GE(r.out.size(), USAGE_END.size());
    EXPECT_EQ(r.out.substr(r.out.size() - USAGE_END.size()), USAGE_END);
}

TEST(SrndBinary, TextConsoleIsUtf8WithoutControlBytes) {
    REQUIRE_DEMO_PROGRAM();
    const std::string script = write_temp_file("three_keys.txt", THREE_KEYS);
    const test::SrndRun r = run_srnd({"--clock=virtual", "--console=text", "--script=" + script, "-H"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\xE2\x94\x8C\xE2\x94\x80"), std::string::npos);  // ┌─
    EXPECT_NE(r.out.find("\xE2\x97\x84 Left"), std::string::npos);         // ◄ Left
    for (char c : r.out) {
        // Where char is signed, the bytes of UTF-8 sequences are negative and would fail the
        // comparison with 0x20.
        const auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b >= 0x20 || b == '\n' || b == '\r' || b == '\b') << "control byte " << int(b);
    }
}

TEST(SrndBinary, ProgramArgumentsPassUnchanged) {
    REQUIRE_DEMO_PROGRAM();
    const char* k_line = "Taking input from the keyboard only\n";
    // "--K" reaches the program, which reads its second "-" as the letter: not the K option.
    const std::string dashes =
        with_lf_line_ends(run_srnd({"--clock=virtual", "--console=cp437", "--timeout=5", "--", "--K"}).out);
    // Neither run's status is checked: with no script the runs need not end by themselves, and the
    // time limit bounds them. What was printed before the end is enough here.
    EXPECT_EQ(dashes.rfind(INTRO, 0), 0u);
    EXPECT_EQ(dashes.find(k_line), std::string::npos);
    const std::string k =
        with_lf_line_ends(run_srnd({"--clock=virtual", "--console=cp437", "--timeout=5", "-K"}).out);
    // The same letter with one dash gives the line, which shows that its absence above comes from
    // the second dash and that the option passes without a "--" before it.
    EXPECT_NE(k.find(k_line), std::string::npos);
}

TEST(SrndBinary, EndsOtherThanByTheProgramsExit) {
    REQUIRE_DEMO_PROGRAM();
    // A key at 1 s only: at 2 s the run has not ended (the script still has a key at 10 s).
    const std::string late = write_temp_file("late_keys.txt", "1 key Enter\n10 key Enter\n");
    // The key at 10 s matters: with input still to come, the wait is not taken for a hopeless one,
    // and the limit of 2 s is what ends the run.
    const test::SrndRun timeout = run_srnd({"--clock=virtual", "--timeout=2", "--script=" + late, "-H"});
    EXPECT_EQ(timeout.status, 124);
    EXPECT_EQ(timeout.err.rfind("srnd: timeout: ", 0), 0u) << timeout.err;

    // No script: the first page waits for a key that can never come.
    const test::SrndRun stuck = run_srnd({"--clock=virtual", "-H"});
    EXPECT_EQ(stuck.status, 125);
    EXPECT_EQ(stuck.err.rfind("srnd: machine fault: ", 0), 0u) << stuck.err;
    EXPECT_NE(stuck.err.find("input"), std::string::npos) << stuck.err;

    // The console break at a page prompt ends the program: 130.
    for (const char* key : {"Ctrl-C", "Ctrl-Break"}) {
        const std::string brk = write_temp_file("break.txt", std::string("1 key ") + key + "\n");
        const test::SrndRun r = run_srnd({"--clock=virtual", "--console=cp437", "--script=" + brk, "-H"});
        // 130 is 128 + 2, the shell's way to report an end by SIGINT.
        EXPECT_EQ(r.status, 130) << key << ": " << r.err;
    }
}

TEST(SrndBinary, TraceAndScreenLog) {
    REQUIRE_DEMO_PROGRAM();
    // The shots fall on either side of the first Enter, so the first shows the page before it and
    // the second the page after it.
    const std::string script =
        write_temp_file("keys_and_shots.txt", "0.5 screen\n1 key Enter\n1.5 screen\n2 key a\n3 key Esc\n");
    const std::string trace = test::temp_path("trace.txt");
    const std::string shots = test::temp_path("screens.txt");
    const test::SrndRun r = run_srnd({"--clock=virtual", "--console=cp437", "--script=" + script,
                                      "--trace=" + trace, "--screen-log=" + shots, "-H"});
    EXPECT_EQ(r.status, 0) << r.err;

    std::istringstream lines(test::read_whole_file(trace));
    std::string line, last;
    long long previous_t = 0;
    size_t count = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(is_trace_line(line)) << line;
        // stoll reads the leading digits and stops at the space, so the whole line can be given to
        // it.
        const long long t = std::stoll(line);
        // Equal times are allowed, as several events can share one moment; going back is not.
        EXPECT_GE(t, previous_t) << line;
        previous_t = t;
        last = line;
        ++count;
    }
    EXPECT_GT(count, 10u);
    // The exit must be the last thing traced, with the status that the run returned.
    EXPECT_NE(last.find(" exit 0"), std::string::npos) << last;
    // Trace times are in microseconds, so 3 s is 3000000; the screen log below counts in
    // milliseconds.
    EXPECT_GE(previous_t, 3'000'000);  // the last key came at 3 s

    const std::string log = test::read_whole_file(shots);
    ASSERT_EQ(log.rfind("=== screen 500\n", 0), 0u) << log.substr(0, 40);
    const size_t second = log.find("=== screen 1500\n");
    // Has to stop the test, as substr with npos as its start throws.
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(lines_of(log.substr(0, second)), 26u);  // the header and 25 rows
    EXPECT_EQ(lines_of(log.substr(second)), 26u);
    EXPECT_NE(log.find(PROMPT + "\n"), std::string::npos);                    // trailing blanks removed
    EXPECT_NE(log.substr(second).find("RECORD\" path!"), std::string::npos);  // the end of the mixer page
}

}  // namespace

namespace {

// Each page drops the keys that came before it and waits for a new one, as a DOS program that
// empties the keyboard's buffer first. In real time the machine's time keeps up with the wall
// clock, so on a loaded machine a slow start puts the first keys before the first page: a key
// every 20 ms for a minute gives each page its own, however late it comes (and the timeout ends
// a run that takes none).
TEST(SrndBinary, RealClockFollowsTheScript) {
    REQUIRE_DEMO_PROGRAM();
    const std::string script = write_temp_file("quick_keys.txt", "0.1 key Enter 3000\n");
    const test::SrndRun r =
        run_srnd({"--clock=real", "--console=cp437", "--timeout=120", "--script=" + script, "-H"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(r.out, PROMPT), 3u);
}

TEST(SrndBinary, TerminatingSignalsStopTheRun) {
    REQUIRE_DEMO_PROGRAM();
    // In real time with no script the first page waits for a person; the signal ends the wait. (No
    // audio device, so that standard error holds the signal's line alone.)
    const struct {
        int signal;
        const char* line;
    } cases[] = {{SIGTERM, "srnd: stopped by signal TERM\n"}, {SIGHUP, "srnd: stopped by signal HUP\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string name = std::to_string(c.signal);
        const std::string out = test::temp_path("stdout" + name), err = test::temp_path("stderr" + name);
        test::Child srnd(
            test::start_srnd({"--clock=real", "--console=cp437", "--audio=none", "-H"}, out, err));
        ASSERT_TRUE(srnd.started());
        // Once the first page is out, the program is waiting.
        ASSERT_TRUE(test::wait_for_text_in_file(out, PROMPT, 60)) << "no page within a minute";
        kill(srnd.pid(), c.signal);
        const test::ChildEnd end = srnd.wait_within(60);
        ASSERT_TRUE(end.in_time) << "still running a minute after the signal (killed)";
        EXPECT_EQ(end.status, 128 + c.signal);
        EXPECT_EQ(test::read_whole_file(err), c.line);
    }
}

// A terminal's other side, closed on every way out of the test.
struct TerminalCloser {
    int fd;
    ~TerminalCloser() {
        if (fd >= 0) close(fd);
    }
};

// What srnd wrote to the terminal's other side and is still there to read.
std::string left_on_terminal(int terminal) {
    std::string seen;
    char buffer[512];
    for (pollfd p{terminal, POLLIN, 0}; poll(&p, 1, 100) == 1;) {
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, size_t(n));
    }
    return seen;
}

// "srnd -H > help.txt": the keyboard is a terminal, so the clock is real and the pages wait for keys;
// the file gets every page and the usage. The terminal, blank otherwise, says so when the errors
// go to it (and nothing is said when they go elsewhere).
TEST(SrndBinary, OutputToAFileStillPagesWithTheKeyboard) {
    REQUIRE_DEMO_PROGRAM();
    const std::string notice =
        "srnd: the program writes to standard output, not to this terminal; it takes its keys from here "
        "(one for each page of -H, Esc to end the playback, Ctrl-] to quit)\r\n";
    for (const bool errors_at_terminal : {false, true}) {
        SCOPED_TRACE(errors_at_terminal ? "errors to the terminal" : "errors to a file");
        const std::string out = test::temp_path(errors_at_terminal ? "help_b.txt" : "help_a.txt");
        const std::string err = errors_at_terminal ? "" : test::temp_path("stderr");
        int keyboard = -1;
        test::Child srnd(test::start_srnd_at_keyboard({"--audio=none", "-H"}, out, err, keyboard));
        if (!srnd.started() && keyboard < 0) GTEST_SKIP() << "no pseudo-terminal here";
        ASSERT_TRUE(srnd.started());
        const TerminalCloser closer{keyboard};
        for (size_t page = 1; page <= 3; ++page) {
            for (int i = 0; i < 6000 && count_of(test::read_whole_file(out), PROMPT) < page; ++i)
                usleep(10'000);
            ASSERT_EQ(count_of(test::read_whole_file(out), PROMPT), page)
                << "the page did not come within a minute";
            ASSERT_EQ(write(keyboard, " ", 1), 1);
        }
        const test::ChildEnd end = srnd.wait_within(60);
        const std::string shown = left_on_terminal(keyboard);
        EXPECT_TRUE(end.in_time) << "still running a minute after the last page's key (killed)";
        EXPECT_EQ(end.status, 0);
        if (errors_at_terminal) {
            EXPECT_NE(shown.find(notice), std::string::npos) << shown;
        } else {
            EXPECT_EQ(test::read_whole_file(err), "");
        }
        EXPECT_NE(test::read_whole_file(out).find("To Use: DOS> SRND"), std::string::npos);
        EXPECT_EQ(test::read_whole_file(out).find("srnd:"), std::string::npos)
            << "the notice is not in the file";
    }
}

TEST(SrndBinary, VersionNamesTheLibraries) {
    const test::SrndRun r = run_srnd({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("srnd ", 0), 0u) << r.out;
    for (const char* library :
         {"ncurses", "SDL", "libsndfile", "CLI11", "libx86emu", "cairo", "FFTW", "libmysofa"})
        EXPECT_NE(r.out.find(library), std::string::npos) << library;
    EXPECT_EQ(r.err, "");
}

}  // namespace
