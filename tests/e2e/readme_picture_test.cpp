// The README's picture of a run is what docs/pictures/make_voice_run.sh makes today: a change that
// moves what a run plays or how it is drawn makes the picture again with the script.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/srnd_process.h"
#include "support/temp_files.h"

namespace {

TEST(ReadmePicture, TheCommittedPictureIsWhatTheScriptMakes) {
    const std::string made = test::temp_path("voice_run.svg");
    const std::string command =
        "SRND=" + test::shell_quoted(SRND_BINARY) + " bash " +
        test::shell_quoted(std::string(SRND_SOURCE_DIR) + "/docs/pictures/make_voice_run.sh") + " " +
        test::shell_quoted(made) + " >/dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
    const std::string committed =
        test::read_whole_file(std::string(SRND_SOURCE_DIR) + "/docs/pictures/voice_run.svg");
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(test::read_whole_file(made) == committed)
        << "docs/pictures/voice_run.svg is not what the script makes: run docs/pictures/make_voice_run.sh";
}

}  // namespace
