/*
 * Exercises an output file that is written under a temporary name beside its target and takes the
 * target's place only on commit. The order is open, write through stream(), then commit; dropping
 * the object without a commit leaves the old file as it was. Symbolic links are followed to their
 * target, while devices are written directly with no temporary file. Failures come back as false
 * with the system's own error text in `why`.
 */
#include "host/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_files.h"

namespace {

// The temporary files beside `path` (NAME.partial-XXXXXX.EXT).
size_t partial_files_beside(const std::string& path) {
    const std::filesystem::path p(path);
    // For out.txt the prefix is "out.partial-", and a name counts only if it starts with that.
    const std::string prefix = p.stem().string() + ".partial-";
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(p.parent_path()))
        n += entry.path().filename().string().rfind(prefix, 0) == 0;
    return n;
}

TEST(OutputFile, AFileIsReplacedOnlyWhenCommitted) {
    const std::string path = test::write_temp_file("out.txt", "old");
    {
        host::OutputFile out;
        std::string why;
        ASSERT_TRUE(out.open(path, why)) << why;
        EXPECT_NE(out.temp_path(), path);
        EXPECT_EQ(std::filesystem::path(out.temp_path()).extension(), ".txt");
        std::fputs("new", out.stream());
        EXPECT_EQ(test::read_whole_file(path), "old");
    }  // dropped: the old file stays, the temporary one goes
    EXPECT_EQ(test::read_whole_file(path), "old");
    EXPECT_EQ(partial_files_beside(path), 0u);

    // The mode is changed before the second open so that the replacement has something other than
    // a common default to carry over.
    chmod(path.c_str(), 0640);
    host::OutputFile out;
    std::string why;
    ASSERT_TRUE(out.open(path, why)) << why;
    std::fputs("new", out.stream());
    ASSERT_TRUE(out.commit(why)) << why;
    EXPECT_EQ(test::read_whole_file(path), "new");
    EXPECT_EQ(partial_files_beside(path), 0u);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's mode is kept";
}

TEST(OutputFile, ALinkIsFollowedAndKept) {
    const std::string target = test::write_temp_file("target.txt", "old");
    const std::string link = test::temp_path("link.txt");
    std::filesystem::remove(link);
    std::filesystem::create_symlink(target, link);
    host::OutputFile out;
    std::string why;
    ASSERT_TRUE(out.open(link, why)) << why;
    std::fputs("new", out.stream());
    ASSERT_TRUE(out.commit(why)) << why;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test::read_whole_file(target), "new");

    // A link to a file not made yet: made where the link points.
    std::filesystem::remove(target);
    // The same object is opened again after a commit, so a commit must leave it ready for another
    // file.
    ASSERT_TRUE(out.open(link, why)) << why;
    std::fputs("made", out.stream());
    ASSERT_TRUE(out.commit(why)) << why;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test::read_whole_file(target), "made");
}

TEST(OutputFile, DevicesAreWrittenDirectlyAndFailuresReported) {
    host::OutputFile out;
    std::string why;
    ASSERT_TRUE(out.open("/dev/null", why)) << why;
    EXPECT_EQ(out.temp_path(), "");
    std::fputs("gone", out.stream());
    EXPECT_TRUE(out.commit(why)) << why;

    ASSERT_TRUE(out.open("/dev/full", why)) << why;
    // 10000 times 19 characters is 190000 bytes, far beyond a stdio buffer, so writes already fail
    // during the loop. Their results are ignored here: commit has to report the failure.
    for (int i = 0; i < 10000; ++i) std::fputs("more than a buffer ", out.stream());
    EXPECT_FALSE(out.commit(why));
    EXPECT_EQ(why, "No space left on device");

    EXPECT_FALSE(out.open(::testing::TempDir(), why));
    EXPECT_EQ(why, "Is a directory");
    EXPECT_FALSE(out.open("/nonexistent-dir/x.txt", why));
    EXPECT_EQ(why, "No such file or directory");
    if (geteuid() != 0) {  // root may write anything
        const std::string read_only = test::write_temp_file("read_only.txt", "kept");
        // The folder stays writable, so a rename over this file would succeed. The refusal must
        // therefore come from looking at the file's own permissions in open.
        chmod(read_only.c_str(), 0444);
        EXPECT_FALSE(out.open(read_only, why));
        EXPECT_EQ(why, "Permission denied");
    }
}

}  // namespace
