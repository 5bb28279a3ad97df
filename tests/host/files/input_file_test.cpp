// An input read whole is a regular file within its size, read without waiting on it; anything else
// is refused with its own reason.
#include "host/files/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_files.h"

namespace {

TEST(InputFile, ARegularFileWithinItsSizeIsReadAndAnythingElseRefused) {
    const std::string fifo = test::temp_path("fifo");
    // mkfifo fails on a name that exists, so a FIFO from an earlier run is removed.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        // The limit is inclusive: with 10, ten bytes are read and eleven are refused.
        size_t most_bytes;
        bool ok;
        std::string why;
    } cases[] = {
        {"within its size", test::write_temp_file("ten.txt", "0123456789"), 10, true, ""},
        {"one byte too many", test::write_temp_file("eleven.txt", "0123456789A"), 10, false,
         "larger than 10 bytes"},
        {"empty", test::write_temp_file("empty.txt", ""), 10, true, ""},
        {"a FIFO without a writer (not waited on)", fifo, 10, false, "not a regular file"},
        {"a device that never ends", "/dev/zero", 1 << 20, false, "not a regular file"},
        {"a folder", ::testing::TempDir(), 10, false, "Is a directory"},
        {"nothing there", test::temp_path("missing.txt"), 10, false, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts filled, so that a refused read is seen to clear it and an empty file to replace
        // it.
        std::string bytes = "left over", why;
        EXPECT_EQ(host::read_input_file(c.path, c.most_bytes, bytes, why), c.ok);
        EXPECT_EQ(why, c.why);
        // Only accepted files are read again here: reading the FIFO or /dev/zero to its end might
        // never return.
        EXPECT_EQ(bytes, c.ok ? test::read_whole_file(c.path) : "");
    }
    // 16 << 20 is 16 times 1024 times 1024; 1000 is no whole number of KiB and stays in bytes.
    EXPECT_EQ(host::size_text(16 << 20), "16 MiB");
    EXPECT_EQ(host::size_text(64 << 10), "64 KiB");
    EXPECT_EQ(host::size_text(1000), "1000 bytes");
}

}  // namespace
