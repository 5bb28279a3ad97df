#include "emu/dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "emu/dos/errors.h"

namespace emu {

void DosFiles::close_all() {
    for (std::FILE*& f : files_)
        if (f) {
            std::fclose(f);
            f = nullptr;
        }
}

std::string DosFiles::read_asciiz(uint16_t seg, uint16_t off) const {
    std::string s;
    for (int i = 0; i < 128; ++i) {
        const uint8_t c = m_.memory.read8(pc::linear(pc::far_ptr(seg, uint16_t(off + i))));
        if (!c) break;
        s.push_back(char(c));
    }
    return s;
}

void DosFiles::open(pc::Regs& r) {
    const std::string name = read_asciiz(r.ds, r.dx);
    if ((pc::low_byte(r.ax) & 0x07) != 0) {  // this machine's disk is read-only
        dos_fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0) {
        dos_fail(r, dos_error::FILE_NOT_FOUND);
        return;
    }
    // Only a regular file is a file on this machine's disk: a directory, a device or a FIFO is
    // refused, and never waited on (a FIFO without a writer would block open() for ever).
    if (!S_ISREG(st.st_mode)) {
        dos_fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    int handle = 5;  // 0-4 are the standard devices
    while (handle < MAX_FILES && files_[handle]) ++handle;
    if (handle >= MAX_FILES) {
        dos_fail(r, dos_error::TOO_MANY_FILES);
        return;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // (Checked again on what was opened: the name may have been swapped since the stat.)
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        dos_fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        dos_fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    files_[handle] = f;
    r.ax = uint16_t(handle);
}

void DosFiles::close(pc::Regs& r) {
    if (r.bx < 5 || r.bx >= MAX_FILES || !files_[r.bx]) {
        if (r.bx >= 5) dos_fail(r, dos_error::INVALID_HANDLE);
        return;
    }
    std::fclose(files_[r.bx]);
    files_[r.bx] = nullptr;
}

void DosFiles::read(pc::Regs& r) {
    if (r.bx == 0) {  // standard input: the console, a character at a time
        uint16_t n = 0;
        for (; n < r.cx; ++n) {
            const int c = console_.read_char(true);
            m_.memory.write8(pc::linear(pc::far_ptr(r.ds, uint16_t(r.dx + n))), uint8_t(c));
            if (c == '\r') {
                ++n;
                break;
            }
        }
        r.ax = n;
        return;
    }
    if (r.bx >= MAX_FILES || !files_[r.bx]) {
        dos_fail(r, dos_error::INVALID_HANDLE);
        return;
    }
    uint8_t buffer[4096];
    uint16_t done = 0;
    while (done < r.cx) {
        const size_t want = std::min<size_t>(sizeof buffer, size_t(r.cx - done));
        const size_t got = std::fread(buffer, 1, want, files_[r.bx]);
        for (size_t i = 0; i < got; ++i)
            m_.memory.write8(pc::linear(pc::far_ptr(r.ds, uint16_t(r.dx + done + i))), buffer[i]);
        done = uint16_t(done + got);
        if (got < want) break;
    }
    if (done == 0 && std::ferror(files_[r.bx])) {
        dos_fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    r.ax = done;
}

void DosFiles::write(pc::Regs& r) {
    if (r.bx == 1 || r.bx == 2) {
        while (console_.check_break()) {
        }
        console_.write(r.ds, r.dx, r.cx);
        r.ax = r.cx;
        return;
    }
    dos_fail(r, r.bx < MAX_FILES && files_[r.bx] ? dos_error::ACCESS_DENIED : dos_error::INVALID_HANDLE);
}

}  // namespace emu
