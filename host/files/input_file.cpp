/*
 * Works on descriptors, so that the type and size checked belong to the very file that is then
 * read. read_input_file() gets its descriptor from open_regular_file() and copies block by block
 * until end of file. Failures come back as -1 or false with the text in `why`, which is left
 * untouched on success.
 */
#include "host/files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

int open_regular_file(const std::string& path, std::string& why) {
    // O_NONBLOCK: a FIFO without a writer would otherwise block open() for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    // A failed open() skips the fstat(), so errno belongs to whichever call failed; it becomes
    // text before close() can change it.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string size_text(size_t bytes) {
    // Only exact multiples get the larger unit, so no figure is rounded: 2048 gives "2 KiB", 1536
    // stays "1536 bytes".
    if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

bool read_input_file(const std::string& path, size_t most_bytes, std::string& bytes, std::string& why) {
    bytes.clear();
    const int fd = open_regular_file(path, why);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) why = std::strerror(errno);
    if (ok && size_t(st.st_size) > most_bytes) {
        why = "larger than " + size_text(most_bytes);
        ok = false;
    }
    // Reserved only after the size check, so a huge file cannot cause a huge allocation.
    if (ok) bytes.reserve(size_t(st.st_size));
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (bytes.size() + size_t(n) > most_bytes) {
            why = "larger than " + size_text(most_bytes);  // it grew as it was read
            ok = false;
        } else {
            bytes.append(buffer, size_t(n));
        }
    }
    ::close(fd);
    // A failure part way leaves no partial contents.
    if (!ok) bytes.clear();
    return ok;
}

}  // namespace host
