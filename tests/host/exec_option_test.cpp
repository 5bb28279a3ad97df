// --exec on the command line: a DOS program file run on the machine's processor core.
#include <gtest/gtest.h>

#include "support/srnd_process.h"

namespace {

// Built from a compile-time folder name; std::string comes first so that + can join two literals.
const std::string PORTS_COM = std::string(SRND_CPU_PROGRAMS) + "/ports.com";

TEST(ExecOption, ProgramsThatCannotRunAreBadInputWithNothingRun) {
    const std::string empty = test::write_temp_file("empty.com", "");
    const std::string trace = test::temp_path("never_written_trace.txt");
    // A trace left by an earlier run would make the last check fail, so it goes first.
    std::remove(trace.c_str());
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--exec=/nonexistent/SRND.COM"},
         "srnd: cannot open program \"/nonexistent/SRND.COM\": No such file or directory\n"},
        {{"--exec=" + empty, "--trace=" + trace},
         "srnd: --exec: \"" + empty + "\": the program file is empty\n"},
        {{"--exec=" + PORTS_COM, "--", "-Fmy voice.raw"},
         "srnd: the argument \"-Fmy voice.raw\" holds a blank, which DOS's command line cannot carry\n"},
        {{"--exec=" + PORTS_COM, "--cpu=486"}, "srnd: --cpu: \"486\" is not 8086, 286 or 386\n"},
        {{"--exec=" + PORTS_COM, "--instruction-ns=0"},
         "srnd: --instruction-ns: \"0\" is not 1-1000000 (nanoseconds)\n"},
        {{"--exec="}, "srnd: --exec: needs a value (--exec=FILE)\n"},
    };
    for (const Case& c : cases) {
        const test::SrndRun r = test::run_srnd_once(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        // rfind at position 0 tests that stderr starts with the message; more text may follow it.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "") << c.args[0];
    }
    // Only the empty-program case asks for this trace: a refusal at that point must leave no trace
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(trace));
}

TEST(ExecOption, TheProgramsConsoleStatusAndTrace) {
    const std::string trace = test::temp_path("trace.txt");
    const test::SrndRun r = test::run_srnd_once(
        {"--exec=" + PORTS_COM, "--clock=virtual", "--console=cp437", "--trace=" + trace});
    // The DOS program's exit code becomes the status of srnd: 0xB8 is 184, the number in the
    // trace's exit line.
    EXPECT_EQ(r.status, 0xB8) << r.err;
    EXPECT_EQ(r.out, "ports\r\n");
    const std::string t = test::read_whole_file(trace);
    // Each event is looked for by itself, so their order is not checked. The byte B8 goes out to
    // port 0021, comes back in and ends as exit 184.
    for (const char* event : {" int 21 0900 ", " out 0021 B8\n", " in 0021 B8\n", " exit 184\n"})
        EXPECT_NE(t.find(event), std::string::npos) << event << "\n" << t;
}

}  // namespace
