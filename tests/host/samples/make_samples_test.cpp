// The make_samples tool as a user runs it: from any folder, into a folder it is told (made if new);
// what it writes is the shipped samples, byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/srnd_process.h"
#include "support/temp_files.h"

namespace {

TEST(MakeSamples, WritesTheShippedSamplesIntoANewFolderFromAnywhere) {
    const std::string elsewhere = test::temp_dir();
    const std::string into = test::temp_path("new/folder");
    const std::string command = "cd " + test::shell_quoted(elsewhere) + " && " +
                                test::shell_quoted(MAKE_SAMPLES_BINARY) + " " + test::shell_quoted(into) +
                                " >/dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
    for (const char* name : {"voice.raw", "drums.raw"}) {
        SCOPED_TRACE(name);
        const std::string made = test::read_whole_file(into + "/" + name);
        EXPECT_EQ(made.size(), 32u + 16384u);
        EXPECT_EQ(made, test::read_whole_file(std::string(SRND_SOURCE_DIR) + "/samples/" + name));
    }
}

TEST(MakeSamples, AFolderThatCannotBeMadeIsAFailure) {
    const std::string file = test::write_temp_file("a_file", "x");
    const std::string command = test::shell_quoted(MAKE_SAMPLES_BINARY) + " " +
                                test::shell_quoted(file + "/sub") + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
}

}  // namespace
