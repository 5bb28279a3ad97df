#include "host/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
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

// A process that ends through exit() unwinds nothing (ncurses does so on a terminal it cannot
// open): the temporary files go with it, and what was put in place stays.
TEST(OutputFile, ExitAnywhereLeavesNoTemporaryFile) {
    struct Case {
        const char* what;
        bool commit_first;
        const char* content_after;  // of the file's own name; null: none
    } cases[] = {
        {"exit while writing", false, nullptr},
        {"exit after the file was put in place", true, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            test::temp_path(std::string("exit_") + (c.commit_first ? "a" : "b") + ".wav");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Never destroyed, as exit() leaves the files of a run's frames.
            host::OutputFile& out = *new host::OutputFile;
            std::string why;
            if (!out.open(path, why)) _exit(10);
            std::fputs("new", out.stream());
            if (c.commit_first && !out.commit(why)) _exit(11);
            std::exit(3);
        }
        int raw = 0;
        ASSERT_EQ(waitpid(child, &raw, 0), child);
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 3);
        EXPECT_EQ(partial_files_beside(path), 0u);
        EXPECT_EQ(std::filesystem::exists(path), c.content_after != nullptr);
        if (c.content_after) {
            EXPECT_EQ(test::read_whole_file(path), c.content_after);
        }
    }
}

}  // namespace

namespace {

// `size` bytes that end where readable memory ends: the next byte is on a page that cannot be
// read, so that reading past them faults at once.
class BytesBeforeAGuardPage {
  public:
    explicit BytesBeforeAGuardPage(size_t size) : size_(size) {
        const auto page = size_t(::sysconf(_SC_PAGESIZE));
        mapped_ = (size + page - 1) / page * page + page;
        base_ = static_cast<char*>(
            ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::mprotect(base_ + mapped_ - page, page, PROT_NONE);
        data_ = base_ + mapped_ - page - size;
        std::fill(data_, data_ + size, 'x');
    }
    ~BytesBeforeAGuardPage() { ::munmap(base_, mapped_); }
    BytesBeforeAGuardPage(const BytesBeforeAGuardPage&) = delete;
    BytesBeforeAGuardPage& operator=(const BytesBeforeAGuardPage&) = delete;
    const char* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    size_t size_, mapped_;
    char *base_, *data_;
};

// A write that fails, at once (a full device) or part way (a disk that fills: a file size limit),
// in small pieces through the stream's buffer, in blocks larger than it or in both by turns, ends
// the stream's writing with the failure's reason, and the file it would have replaced stays as it
// was. (A failed write once came back to the stream as a negative count, and the stream read past
// the block it was given.)
TEST(OutputFile, AWriteThatFailsIsReportedWhateverItsSize) {
    struct Case {
        const char* name;
        bool device;                      // /dev/full, else a file under a size limit of 100000 bytes
        std::vector<size_t> piece_bytes;  // each fwrite, by turns, each from the end of readable memory
        const char* why;
    };
    const Case cases[] = {
        {"device, small pieces", true, {19}, "No space left on device"},
        {"device, blocks larger than the stream's buffer", true, {65536 + 100}, "No space left on device"},
        {"device, pieces and blocks", true, {100, 5000}, "No space left on device"},
        {"filling disk, small pieces", false, {19}, "File too large"},
        {"filling disk, blocks larger than the stream's buffer", false, {65536 + 100}, "File too large"},
        {"filling disk, pieces and blocks", false, {100, 5000}, "File too large"},
    };
    constexpr size_t TOTAL_BYTES = size_t(1) << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.device ? "/dev/full" : test::write_temp_file("filled.txt", "the old file");
        std::vector<std::unique_ptr<BytesBeforeAGuardPage>> pieces;
        for (const size_t n : c.piece_bytes) pieces.push_back(std::make_unique<BytesBeforeAGuardPage>(n));
        host::OutputFile out;
        std::string why;
        ASSERT_TRUE(out.open(path, why)) << why;
        {
            const test::FileSizeLimit limit(100000);
            for (size_t done = 0, turn = 0; done < TOTAL_BYTES; ++turn) {
                const BytesBeforeAGuardPage& piece = *pieces[turn % pieces.size()];
                std::fwrite(piece.data(), 1, piece.size(), out.stream());
                done += piece.size();
            }
            EXPECT_FALSE(out.commit(why));
        }
        EXPECT_EQ(why, c.why);
        if (!c.device) {
            EXPECT_EQ(test::read_whole_file(path), "the old file");
            EXPECT_EQ(partial_files_beside(path), 0u);
        }
    }
}

}  // namespace
