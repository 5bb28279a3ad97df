/*
 * Checks that two files named on a command line are refused when they are one file and at least
 * one of them is written. The test lays out a file, a symbolic link and a hard link to it and a
 * name not yet made, then runs pairs of them through host::check_files_apart. A refused pair must
 * also give a message with both options and paths.
 */
#include "host/files/file_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_files.h"

namespace {

using Use = host::NamedFile::Use;

TEST(FileIdentity, AnOutputThatIsAnInputOrAnotherOutputIsFound) {
    const std::string a = test::write_temp_file("a.wav", "a");
    const std::string b = test::write_temp_file("b.wav", "b");
    const std::string link = test::temp_path("link.wav");
    const std::string hard = test::temp_path("hard.wav");
    const std::string fresh = test::temp_path("fresh.wav");
    // Making either link throws if its name is taken, and the cases with fresh need a file that
    // does not exist.
    std::filesystem::remove(link);
    std::filesystem::remove(hard);
    std::filesystem::remove(fresh);
    std::filesystem::create_symlink(a, link);
    std::filesystem::create_hard_link(a, hard);
    const std::string dir = std::filesystem::path(a).parent_path().string();
    // Joined as text so that the /./ stays: dir/./fresh.wav and dir/fresh.wav differ as strings
    // but lead to one file.
    const std::string respelled = dir + "/./" + std::filesystem::path(fresh).filename().string();
    struct Case {
        host::NamedFile first, second;
        bool clash;
    };
    const Case cases[] = {
        {{"--wav", a, Use::Output}, {"-F", a, Use::Input}, true},
        {{"--wav", link, Use::Output}, {"--line-in", a, Use::Input}, true},
        {{"--wav", a, Use::Output}, {"--speakers-wav", hard, Use::Output}, true},
        {{"--trace", fresh, Use::Output}, {"--wav", respelled, Use::Output}, true},  // neither exists yet
        {{"--script", a, Use::Input}, {"-F", a, Use::Input}, false},                 // reading twice is fine
        {{"--wav", a, Use::Output}, {"--speakers-wav", b, Use::Output}, false},
        {{"--wav", fresh, Use::Output}, {"-F", b, Use::Input}, false},
        {{"--wav", "/dev/null", Use::Output}, {"--trace", "/dev/null", Use::Output}, false},
    };
    for (const Case& c : cases) {
        std::string clash;
        // The check returns true for files that are apart, hence the negation.
        EXPECT_EQ(!host::check_files_apart({c.first, c.second}, clash), c.clash)
            << c.first.option << " " << c.second.option << ": " << clash;
        if (c.clash) {
            EXPECT_EQ(clash, c.first.option + " \"" + c.first.path + "\" and " + c.second.option + " \"" +
                                 c.second.path + "\" name the same file");
        }
    }
}

}  // namespace
