// The rawconv tool as a user runs it: an output that is its input, by any name, is refused with
// status 2 and the input left as it was, as srnd refuses the same.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/srnd_process.h"
#include "support/temp_files.h"

namespace {

// A second of a 440 Hz tone as a 16-bit WAV file.
std::string write_tone(const std::string& name) {
    const std::string path = test::temp_path(name);
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<short> tone(11025);
    // A square wave: samples 0 to 11 are -8000, 12 to 23 are 8000, and so on.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = short((i / 12) % 2 ? 8000 : -8000);
    sf_write_short(f, tone.data(), sf_count_t(tone.size()));
    // Closing completes the file, so it has to come before the caller reads the bytes back.
    sf_close(f);
    return path;
}

TEST(Rawconv, RefusesToWriteOverItsInput) {
    const std::string tone = write_tone("tone.wav");
    const std::string original = test::read_whole_file(tone);
    // A plain PCM WAV header takes 44 bytes, so this makes sure there is sound data that an
    // overwrite would visibly change.
    ASSERT_GT(original.size(), 44u);
    const std::string link = test::temp_path("link.wav");
    std::filesystem::create_symlink(tone, link);
    const std::string hard = test::temp_path("hard.wav");
    // A hard link is a second name for the same file with no link to resolve, so comparing paths,
    // even resolved ones, would not find the match.
    std::filesystem::create_hard_link(tone, hard);
    const std::string folder = std::filesystem::path(tone).parent_path().string();
    struct Case {
        const char* what;
        std::string output;
        int status;
    } cases[] = {
        {"the same name", tone, 2},
        {"another spelling", folder + "/./tone.wav", 2},
        {"a symbolic link to it", link, 2},
        {"a hard link to it", hard, 2},
        {"a file of its own", test::temp_path("tone.raw"), 0},
    };
    // The cases share one input, so a case that damaged it would also fail the comparison in those
    // after it. The last case must succeed, which rules out a tool that refuses everything.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string err = test::temp_path("stderr");
        const std::string command = test::shell_quoted(RAWCONV_BINARY) + " " + test::shell_quoted(tone) +
                                    " " + test::shell_quoted(c.output) + " >/dev/null 2>" +
                                    test::shell_quoted(err);
        const int raw = std::system(command.c_str());
        // WEXITSTATUS means something only after a normal exit, so this check comes first.
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << test::read_whole_file(err);
        EXPECT_EQ(test::read_whole_file(tone), original) << "the input as it was";
        if (c.status == 2) {
            EXPECT_NE(test::read_whole_file(err).find("name the same file"), std::string::npos)
                << test::read_whole_file(err);
        } else {
            // The input is mono at 11025 Hz, so its 11025 16-bit samples become as many single
            // bytes after the 32-byte header.
            EXPECT_EQ(test::read_whole_file(c.output).size(), 32u + 11025u) << "a header and the samples";
        }
    }
}

}  // namespace
