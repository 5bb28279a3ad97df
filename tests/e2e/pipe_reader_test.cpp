// An output written into a pipe whose reader leaves (srnd --trace=/dev/stdout | head -c10): the run
// stops by SIGPIPE with status 141 and says so once; the pipe's lost lines are no second failure.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/srnd_process.h"
#include "support/temp_files.h"

namespace {

TEST(PipeReader, AReaderThatLeavesEndsTheRunBySigpipe) {
    const std::string sample = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
    std::string shots;
    for (int i = 1; i <= 400; ++i) shots += "+0.01 screen\n";
    struct Case {
        const char* what;
        std::string script;
        std::string output;  // the option that writes into the pipe
    } cases[] = {
        {"the trace", "1 key Up\n30 key Esc\n", "--trace=/dev/stdout"},
        {"the screen log", shots + "+1 key Esc\n", "--screen-log=/dev/stdout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script = test::write_temp_file("script.txt", c.script);
        const std::string err = test::temp_path("stderr");
        const std::string command =
            "bash -c " + test::shell_quoted(test::shell_quoted(SRND_BINARY) +
                                            " --clock=virtual --console=text --audio=none --script=" +
                                            test::shell_quoted(script) + " " + c.output + " -- -K -F" +
                                            test::shell_quoted(sample) + " 2>" + test::shell_quoted(err) +
                                            " | head -c10 >/dev/null; exit ${PIPESTATUS[0]}");
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 141) << test::read_whole_file(err);
        EXPECT_EQ(test::read_whole_file(err), "srnd: stopped by signal PIPE\n");
    }
}

}  // namespace
