/*
 * Maps DOS file handles to host files and devices in two steps: a byte in the program's PSP gives
 * an index into entries_, and the entry holds the kind, the host descriptor, the access and a
 * count of the handles that share it. The calls take their arguments from the registers and the
 * current program's table from psp_, and answer in the registers or through dos_fail(). Opening
 * finds a free handle first, then a device or a file on the drive, and writes the PSP byte last.
 * Whatever adds a handle to an entry must raise its count, and release() lowers it.
 */
#include "emu/dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "emu/dos/errors.h"
#include "emu/dos/far_bytes.h"
#include "emu/dos/psp.h"

namespace emu {

namespace {

// The device a name stands for, in any folder and with any extension (DOS's reserved names).
DosFiles::Kind device_named(const std::string& name) {
    // C:\TEMP\nul.txt leaves NUL: the text after the last separator or colon, up to its first dot.
    std::string base =
        name.substr(name.find_last_of("\\/:") == std::string::npos ? 0 : name.find_last_of("\\/:") + 1);
    base = base.substr(0, base.find('.'));
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (base == "CON") return DosFiles::Kind::Con;
    if (base == "NUL") return DosFiles::Kind::Nul;
    if (base == "AUX" || (base.size() == 4 && base.rfind("COM", 0) == 0 && base[3] >= '1' && base[3] <= '4'))
        return DosFiles::Kind::Aux;
    if (base == "PRN" || (base.size() == 4 && base.rfind("LPT", 0) == 0 && base[3] >= '1' && base[3] <= '3'))
        return DosFiles::Kind::Prn;
    return DosFiles::Kind::Free;
}

// Reads errno, so it must be called before another library call can change it.
uint16_t error_of_errno() {
    switch (errno) {
        case ENOENT:
            return dos_error::FILE_NOT_FOUND;
        case ENOTDIR:
            return dos_error::PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE:
            return dos_error::TOO_MANY_FILES;
        default:
            return dos_error::ACCESS_DENIED;
    }
}

// Why `place` cannot be opened as `flags` ask (O_CREAT, O_EXCL); 0 when it can. Only a regular
// file is a file on this machine's disk: a folder, a device or a FIFO is refused, and never waited
// on (a FIFO without a writer would block open() for ever).
uint16_t refusal_to_open(const DosDrive::Place& place, int flags) {
    if (place.error) return place.error;
    if (!place.exists && !(flags & O_CREAT)) return dos_error::FILE_NOT_FOUND;
    // Tested before the file type, so create-new on an existing folder reports FILE_EXISTS rather
    // than ACCESS_DENIED.
    if (place.exists && (flags & O_EXCL)) return dos_error::FILE_EXISTS;
    if (place.exists && !S_ISREG(place.st.st_mode)) return dos_error::ACCESS_DENIED;
    return 0;
}

// Opens (or creates, as `flags` say) the regular file at `place` for DOS access `access` (0 read,
// 1 write, 2 both), not through a link on a confined drive: the host descriptor, or -1 with the DOS
// error in `error`.
int open_regular_file(const DosDrive::Place& place, int flags, uint8_t access, bool confined,
                      uint16_t& error) {
    const int mode = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    const int follow = confined ? O_NOFOLLOW : 0;
    // O_NONBLOCK keeps the open itself from waiting on a FIFO and is cleared below once the file
    // is known to be regular; O_NOCTTY keeps a terminal from becoming the process's controlling
    // one.
    const int fd = ::openat(
        place.folder_fd(), place.name.c_str(),
        mode | (flags & (O_CREAT | O_EXCL | O_TRUNC)) | follow | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    struct stat st {};
    // (Checked again on what was opened: the name may have been swapped since it was looked up.)
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        error = dos_error::ACCESS_DENIED;
        return -1;
    }
    if (fd < 0) {
        error = error_of_errno();
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

DosFiles::DosFiles(Machine& m, DosConsole& console, DosDrive& drive)
    : m_(m), console_(console), drive_(drive) {}

DosFiles::~DosFiles() {
    for (OpenFile& f : entries_)
        if (f.fd >= 0) ::close(f.fd);
}

// The linear address of a handle's byte: segment 1234h starts at 12340h, then come the table's
// offset and the handle. It checks no range, so callers must pass a handle below
// HANDLES_PER_PROGRAM.
uint32_t DosFiles::handle_at(uint16_t psp, uint16_t handle) const {
    return (uint32_t(psp) << 4) + psp::HANDLES + handle;
}

int DosFiles::entry_of(uint16_t handle) const {
    if (handle >= psp::HANDLES_PER_PROGRAM) return -1;
    // The byte lies in memory the program can write, so any value may turn up; it counts only if
    // it indexes an entry in use.
    const uint8_t e = m_.memory.read8(handle_at(psp_, handle));
    return e < ENTRIES && entries_[e].kind != Kind::Free ? e : -1;
}

int DosFiles::free_handle() const {
    // The lowest closed handle is taken, as DOS does; a program that closes handle 1 and
    // duplicates another relies on getting 1 back.
    for (int h = 0; h < psp::HANDLES_PER_PROGRAM; ++h)
        if (m_.memory.read8(handle_at(psp_, uint16_t(h))) == psp::CLOSED) return h;
    return -1;
}

int DosFiles::free_entry() const {
    for (int e = 0; e < ENTRIES; ++e)
        if (entries_[e].kind == Kind::Free) return e;
    return -1;
}

DosFiles::Kind DosFiles::kind_of(uint16_t handle) const {
    const int e = entry_of(handle);
    return e < 0 ? Kind::Free : entries_[e].kind;
}

// Drops one handle's reference: with refs at 2 the file stays open, at 1 the descriptor is closed
// and the entry reset. The handle's byte in the PSP is left to the caller.
void DosFiles::release(int entry) {
    OpenFile& f = entries_[entry];
    if (--f.refs > 0) return;
    if (f.fd >= 0) ::close(f.fd);
    f = OpenFile{};
}

void DosFiles::open_standard_handles(uint16_t psp) {
    for (OpenFile& f : entries_) {
        if (f.fd >= 0) ::close(f.fd);
        f = OpenFile{};
    }
    // Entry 0 AUX, 1 CON, 2 PRN, as DOS opens them at boot; 3 the console stream.
    entries_[0] = OpenFile{Kind::Aux, 1};
    entries_[1] = OpenFile{Kind::Con, 2};
    entries_[2] = OpenFile{Kind::Prn, 1};
    entries_[3] = OpenFile{Kind::Con, 1};
    entries_[3].stream = true;
    // Handles 0 and 2 share entry 1, hence its two references; handle 1 goes to the stream entry,
    // 3 to AUX and 4 to PRN.
    const uint8_t table[5] = {1, 3, 1, 0, 2};
    const uint32_t at = handle_at(psp, 0);
    for (int h = 0; h < psp::HANDLES_PER_PROGRAM; ++h)
        m_.memory.write8(at + uint32_t(h), h < 5 ? table[h] : psp::CLOSED);
    m_.memory.write16((uint32_t(psp) << 4) + psp::HANDLE_COUNT, psp::HANDLES_PER_PROGRAM);
    m_.memory.write16((uint32_t(psp) << 4) + psp::HANDLE_TABLE, psp::HANDLES);
    m_.memory.write16((uint32_t(psp) << 4) + psp::HANDLE_TABLE + 2, psp);
    psp_ = psp;
}

void DosFiles::inherit(uint16_t parent_psp, uint16_t child_psp) {
    for (int h = 0; h < psp::HANDLES_PER_PROGRAM; ++h) {
        const uint8_t e = m_.memory.read8(handle_at(parent_psp, uint16_t(h)));
        const bool open = e < ENTRIES && entries_[e].kind != Kind::Free;
        // Parent and child share the entry, and so the host file position; the extra reference
        // keeps the file open when either one closes its handle.
        if (open) ++entries_[e].refs;
        m_.memory.write8(handle_at(child_psp, uint16_t(h)), open ? e : psp::CLOSED);
    }
    m_.memory.write16((uint32_t(child_psp) << 4) + psp::HANDLE_COUNT, psp::HANDLES_PER_PROGRAM);
    m_.memory.write16((uint32_t(child_psp) << 4) + psp::HANDLE_TABLE, psp::HANDLES);
    m_.memory.write16((uint32_t(child_psp) << 4) + psp::HANDLE_TABLE + 2, child_psp);
}

void DosFiles::close_program(uint16_t psp) {
    for (int h = 0; h < psp::HANDLES_PER_PROGRAM; ++h) {
        const uint32_t at = handle_at(psp, uint16_t(h));
        const uint8_t e = m_.memory.read8(at);
        if (e < ENTRIES && entries_[e].kind != Kind::Free) release(e);
        m_.memory.write8(at, psp::CLOSED);
    }
}

// Returns -1 to make open_file() try the drive, or -2 when the name is a device but no entry is
// left.
int DosFiles::open_device(const std::string& name) {
    const Kind kind = device_named(name);
    if (kind == Kind::Free) return -1;
    const int e = free_entry();
    if (e < 0) return -2;
    entries_[e] = OpenFile{kind, 1};
    return e;
}

// --- opening and closing ------------------------------------------------------------------------

void DosFiles::open_file(pc::Regs& r, int flags, uint8_t access) {
    const std::string name = read_asciiz(m_.memory, r.ds, r.dx);
    // Found before anything is opened: a create would otherwise empty or make a host file and then
    // have no handle to give.
    const int handle = free_handle();
    if (handle < 0) {
        dos_fail(r, dos_error::TOO_MANY_FILES);
        return;
    }
    uint16_t error = dos_error::TOO_MANY_FILES;  // (a device name with no entry left for it)
    int e = open_device(name);
    if (e == -1) e = open_on_drive(name, flags, access, error);
    if (e < 0) {
        dos_fail(r, error);
        return;
    }
    m_.memory.write8(handle_at(psp_, uint16_t(handle)), uint8_t(e));
    r.ax = uint16_t(handle);
}

int DosFiles::open_on_drive(const std::string& name, int flags, uint8_t access, uint16_t& error) {
    const DosDrive::Place place = drive_.find(name);
    error = refusal_to_open(place, flags);
    if (error) return -1;
    // Looked for before the host open, because O_TRUNC must not empty a file that no entry can
    // hold.
    const int e = free_entry();
    if (e < 0) {
        error = dos_error::TOO_MANY_FILES;
        return -1;
    }
    const int fd = open_regular_file(place, flags, access, drive_.confined(), error);
    if (fd < 0) return -1;
    entries_[e] = OpenFile{Kind::File, 1, fd, access};
    return e;
}

void DosFiles::open(pc::Regs& r) {
    // Only the low three bits are the access: AL = 42h gives 2, read and write, and the sharing
    // bits above are ignored.
    const uint8_t access = pc::low_byte(r.ax) & 0x07;
    if (access > 2) {
        dos_fail(r, dos_error::INVALID_ACCESS);
        return;
    }
    open_file(r, 0, access);
}

void DosFiles::create(pc::Regs& r) {
    open_file(r, O_CREAT | O_TRUNC, 2);
}

void DosFiles::create_new(pc::Regs& r) {
    open_file(r, O_CREAT | O_EXCL, 2);
}

void DosFiles::close(pc::Regs& r) {
    const int e = entry_of(r.bx);
    if (e < 0) {
        dos_fail(r, dos_error::INVALID_HANDLE);
        return;
    }
    m_.memory.write8(handle_at(psp_, r.bx), psp::CLOSED);
    release(e);
}

void DosFiles::duplicate(pc::Regs& r) {
    const int e = entry_of(r.bx);
    if (e < 0) {
        dos_fail(r, dos_error::INVALID_HANDLE);
        return;
    }
    const int handle = free_handle();
    if (handle < 0) {
        dos_fail(r, dos_error::TOO_MANY_FILES);
        return;
    }
    ++entries_[e].refs;
    m_.memory.write8(handle_at(psp_, uint16_t(handle)), uint8_t(e));
    r.ax = uint16_t(handle);
}

void DosFiles::force_duplicate(pc::Regs& r) {
    const int e = entry_of(r.bx);
    if (e < 0 || r.cx >= psp::HANDLES_PER_PROGRAM) {
        dos_fail(r, dos_error::INVALID_HANDLE);
        return;
    }
    // Without this a sole handle would be released, closing its file, before being pointed at the
    // same entry again.
    if (r.cx == r.bx) {
        r.ax = r.cx;
        return;
    }
    // If CX already refers to the same entry as BX, the count goes 2, 1, 2 and the file stays open
    // throughout.
    if (const int old = entry_of(r.cx); old >= 0) release(old);
    ++entries_[e].refs;
    m_.memory.write8(handle_at(psp_, r.cx), uint8_t(e));
    r.ax = r.cx;
}

// --- names --------------------------------------------------------------------------------------

void DosFiles::remove(pc::Regs& r) {
    const std::string name = read_asciiz(m_.memory, r.ds, r.dx);
    if (device_named(name) != Kind::Free) {
        dos_fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    const DosDrive::Place place = drive_.find(name);
    if (place.error || !place.exists) {
        dos_fail(r, place.error ? place.error : dos_error::FILE_NOT_FOUND);
        return;
    }
    if (!S_ISREG(place.st.st_mode) || ::unlinkat(place.folder_fd(), place.name.c_str(), 0) != 0)
        dos_fail(r, dos_error::ACCESS_DENIED);
}

void DosFiles::attributes(pc::Regs& r) {
    const std::string name = read_asciiz(m_.memory, r.ds, r.dx);
    const DosDrive::Place place = drive_.find(name);
    if (place.error || !place.exists) {
        dos_fail(r, place.error ? place.error : dos_error::FILE_NOT_FOUND);
        return;
    }
    if (pc::low_byte(r.ax) == 0) {
        // A writable file reads as 20h, a read-only one as 21h, a read-only folder as 11h.
        uint16_t attributes = S_ISDIR(place.st.st_mode) ? 0x10 : 0x20;  // a folder, or a file to archive
        if (!(place.st.st_mode & S_IWUSR)) attributes |= 0x01;          // read-only
        r.cx = attributes;
        r.ax = attributes;
        return;
    }
    if (pc::low_byte(r.ax) != 1) {
        dos_fail(r, dos_error::INVALID_FUNCTION);
        return;
    }
    // Only the read-only bit means something to the host.
    const mode_t mode = (r.cx & 0x01) ? (place.st.st_mode & ~mode_t(0222)) : (place.st.st_mode | S_IWUSR);
    // Setting read-only turns 0644 into 0444 by dropping all write bits; clearing it gives only
    // the owner's back, 0444 to 0644. The mask strips the file type bits that st_mode also
    // carries.
    if (::fchmodat(place.folder_fd(), place.name.c_str(), mode & 07777, 0) != 0)
        dos_fail(r, dos_error::ACCESS_DENIED);
}

}  // namespace emu
