/*
 * Fills closed standard descriptors, and keeps the errno of the first failed write or flush of
 * stdout in one variable until standard_output_written() reports and clears it.
 */
#include "host/files/standard_output.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {
int first_error = 0;  // of a flush of standard output
}  // namespace

bool hold_standard_streams() {
    bool output_open = true;
    for (int fd = 0; fd <= 2; ++fd) {
        // Going upwards matters: with 0 and 2 closed, 0 is filled first, so that the next open()
        // gets 2.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 1) output_open = false;
        // The lowest free descriptor is this one.
        const int held = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd) ::close(held);
    }
    return output_open;
}

void flush_standard_output() {
    errno = 0;
    if (std::fflush(stdout) != 0 && first_error == 0) first_error = errno ? errno : EIO;
}

void write_standard_output(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && first_error == 0)
        first_error = errno ? errno : EIO;
    flush_standard_output();
}

bool standard_output_written(std::string& why) {
    flush_standard_output();
    // The stream's own flag catches a write that failed outside these functions; its errno is
    // unknown by now, hence EIO.
    const int error = first_error ? first_error : std::ferror(stdout) ? EIO : 0;
    // Told once; what could not be written is gone.
    first_error = 0;
    // Without this the unwritten text would stay buffered and be tried again by the next flush.
    __fpurge(stdout);
    std::clearerr(stdout);
    if (error == 0 || error == EPIPE) return true;
    why = std::strerror(error);
    return false;
}

}  // namespace host
