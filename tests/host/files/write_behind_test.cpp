#include "host/files/write_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/file_size_limit.h"
#include "support/temp_files.h"

namespace {

// Appends from buffers filled in turn, more of them than there are buffers, a rewrite at the start
// and writeback starts between them: the file holds it all, in the order asked.
TEST(WriteBehindTest, WritesLandInTheOrderAsked) {
    const std::string path = test::temp_path("behind.bin");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string want;
    {
        host::WriteBehind behind(fd, 1000, 2);
        EXPECT_EQ(behind.buffer_bytes(), 1000u);
        for (int i = 0; i < 9; ++i) {
            const size_t bytes = i == 4 ? 1000 : 100 + 97 * size_t(i);
            std::memset(behind.buffer(), 'a' + i, bytes);
            behind.append(bytes);
            want.append(bytes, char('a' + i));
            if (i == 2) behind.start_writeback(0, off_t(want.size()));
            if (i == 5) behind.rewrite(0, "HEAD", 4);  // over what is there by then
        }
        EXPECT_EQ(behind.drain(), 0);
        EXPECT_EQ(behind.error(), 0);
    }
    want.replace(0, 4, "HEAD");
    ::close(fd);
    EXPECT_EQ(test::read_whole_file(path), want);
}

// The first failure is kept, and nothing asked after it is done: here a file that may not grow past
// 1500 bytes, its second append cut short, then more appends than there are buffers (each buffer
// still comes back to the caller) and a rewrite that would have succeeded.
TEST(WriteBehindTest, TheFirstFailureIsKeptAndWhatComesAfterIsNotDone) {
    struct Case {
        const char* what;
        const char* name;
        int flags;
        int error;
        std::string written;
    };
    const Case cases[] = {
        {"a file that may not grow", "limited.bin", O_WRONLY | O_CREAT | O_TRUNC, EFBIG,
         std::string(1000, 'a') + std::string(500, 'b')},
        {"a file open only to read", "read_only.bin", O_RDONLY | O_CREAT, EBADF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = test::temp_path(c.name);
        const int fd = ::open(path.c_str(), c.flags, 0644);
        ASSERT_GE(fd, 0);
        {
            test::FileSizeLimit limit(1500);
            host::WriteBehind behind(fd, 1000, 2);
            for (char fill : {'a', 'b', 'c', 'd', 'e'}) {
                std::memset(behind.buffer(), fill, 1000);
                behind.append(1000);
            }
            behind.rewrite(0, "HEAD", 4);
            EXPECT_EQ(behind.drain(), c.error) << std::strerror(behind.drain());
            EXPECT_EQ(behind.error(), c.error);
        }
        ::close(fd);
        EXPECT_EQ(test::read_whole_file(path), c.written);
    }
}

}  // namespace
