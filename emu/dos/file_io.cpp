// What a program does through an open handle: read, write, seek, and the device controls (44h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "emu/dos/errors.h"
#include "emu/dos/far_bytes.h"
#include "emu/dos/files.h"

namespace emu {

namespace {

// 44h 00h: a device's information word (bit 7: a device; CON: standard input and output, fast
// output through INT 29h; NUL: the null device).
uint16_t device_info(DosFiles::Kind kind, bool raw) {
    switch (kind) {
        case DosFiles::Kind::Con:
            return uint16_t(0x80D3 | (raw ? 0x20 : 0));
        case DosFiles::Kind::Nul:
            return 0x80C4;
        default:
            return 0x80C0;
    }
}

constexpr uint16_t DRIVE_C = 2;         // 44h 00h: the drive number in the low bits of a file's word
constexpr uint16_t NOT_WRITTEN = 0x40;  // 44h 00h: the file has not been written since it was opened
constexpr size_t CHUNK_BYTES = 4096;    // what a read or write moves at a time through the host

}  // namespace

uint16_t DosFiles::write_handle(uint16_t handle, uint16_t seg, uint16_t off, uint16_t count,
                                uint16_t& error) {
    error = 0;
    const int e = entry_of(handle);
    if (e < 0) {
        error = dos_error::INVALID_HANDLE;
        return 0;
    }
    OpenFile& f = entries_[e];
    switch (f.kind) {
        case Kind::Con:
            while (console_.check_break()) {
            }
            console_.write(seg, off, count, f.stream ? DosConsole::Sink::Stream : DosConsole::Sink::Screen);
            return count;
        case Kind::File:
            break;
        default:  // AUX, PRN and NUL take everything: nothing is connected to them
            return count;
    }
    if (f.access == 0) {
        error = dos_error::ACCESS_DENIED;
        return 0;
    }
    f.written = true;
    if (count == 0) {  // the file ends where it is
        const off_t at = ::lseek(f.fd, 0, SEEK_CUR);
        if (at < 0 || ::ftruncate(f.fd, at) != 0) error = dos_error::ACCESS_DENIED;
        return 0;
    }
    uint8_t chunk[CHUNK_BYTES];
    uint16_t done = 0;
    while (done < count) {
        const size_t n = std::min<size_t>(sizeof chunk, size_t(count - done));
        copy_from_far(m_.memory, seg, uint16_t(off + done), chunk, n);
        const ssize_t wrote = ::write(f.fd, chunk, n);
        if (wrote <= 0) break;  // a full disk: DOS reports the bytes written, carry clear
        done = uint16_t(done + size_t(wrote));
        if (size_t(wrote) < n) break;
    }
    return done;
}

void DosFiles::write(pc::Regs& r) {
    uint16_t error = 0;
    const uint16_t done = write_handle(r.bx, r.ds, r.dx, r.cx, error);
    if (error)
        dos_fail(r, error);
    else
        r.ax = done;
}

bool DosFiles::read_byte(uint16_t handle, uint8_t& byte) {
    const int e = entry_of(handle);
    return e >= 0 && entries_[e].kind == Kind::File && entries_[e].access != 1 &&
           ::read(entries_[e].fd, &byte, 1) == 1;
}

void DosFiles::read(pc::Regs& r) {
    const int e = entry_of(r.bx);
    if (e < 0) {
        dos_fail(r, dos_error::INVALID_HANDLE);
        return;
    }
    OpenFile& f = entries_[e];
    switch (f.kind) {
        case Kind::Con:
            r.ax = console_.read(r.ds, r.dx, r.cx, f.raw);
            return;
        case Kind::File:
            break;
        default:  // nothing comes from AUX, PRN or NUL
            r.ax = 0;
            return;
    }
    if (f.access == 1) {
        dos_fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    uint8_t chunk[CHUNK_BYTES];
    uint16_t done = 0;
    while (done < r.cx) {
        const size_t want = std::min<size_t>(sizeof chunk, size_t(r.cx - done));
        const ssize_t got = ::read(f.fd, chunk, want);
        if (got < 0) {
            if (done == 0) {
                dos_fail(r, dos_error::ACCESS_DENIED);
                return;
            }
            break;
        }
        copy_to_far(m_.memory, r.ds, uint16_t(r.dx + done), chunk, size_t(got));
        done = uint16_t(done + size_t(got));
        if (size_t(got) < want) break;
    }
    r.ax = done;
}

void DosFiles::seek(pc::Regs& r) {
    const int e = entry_of(r.bx);
    const uint8_t from = pc::low_byte(r.ax);
    if (e < 0) {
        dos_fail(r, dos_error::INVALID_HANDLE);
        return;
    }
    if (from > 2) {
        dos_fail(r, dos_error::INVALID_FUNCTION);
        return;
    }
    if (entries_[e].kind != Kind::File) {  // a device has no position
        r.ax = 0;
        r.dx = 0;
        return;
    }
    const int32_t by = int32_t(uint32_t(r.cx) << 16 | r.dx);
    const off_t at = ::lseek(entries_[e].fd, off_t(by),
                             from == 0   ? SEEK_SET
                             : from == 1 ? SEEK_CUR
                                         : SEEK_END);
    if (at < 0 || at > 0xFFFFFFFFll) {
        dos_fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    r.ax = uint16_t(at);
    r.dx = uint16_t(uint32_t(at) >> 16);
}

// --- the device controls ------------------------------------------------------------------------

void DosFiles::device_control(pc::Regs& r) {
    const uint8_t fn = pc::low_byte(r.ax);
    if (fn == 0x08 || fn == 0x09) {  // the drive: fixed, and local
        r.ax = fn == 0x08 ? 1 : 0;
        if (fn == 0x09) r.dx = 0;
        return;
    }
    const int e = entry_of(r.bx);
    if (e < 0) {
        dos_fail(r, dos_error::INVALID_HANDLE);
        return;
    }
    OpenFile& f = entries_[e];
    switch (fn) {
        case 0x00:
            r.dx = f.kind == Kind::File ? uint16_t(DRIVE_C | (f.written ? 0 : NOT_WRITTEN))
                                        : device_info(f.kind, f.raw);
            r.ax = r.dx;
            return;
        case 0x01:
            if (f.kind == Kind::File) {
                dos_fail(r, dos_error::INVALID_FUNCTION);
                return;
            }
            f.raw = pc::low_byte(r.dx) & 0x20;
            return;
        case 0x06:  // input status: FFh while more can be read
        case 0x07:  // output status: always ready
            r.ax = uint16_t((r.ax & 0xFF00) | 0xFF);
            if (fn == 0x06 && f.kind == Kind::File) {
                struct stat st {};
                const off_t at = ::lseek(f.fd, 0, SEEK_CUR);
                if (::fstat(f.fd, &st) == 0 && at >= st.st_size) r.ax &= 0xFF00;
            }
            return;
        default:
            dos_fail(r, dos_error::INVALID_FUNCTION);
            return;
    }
}

}  // namespace emu
