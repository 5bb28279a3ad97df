// Drive C:'s folders (39h-3Bh, 47h), through the confined host folder (drive.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "emu/dos/dos.h"
#include "emu/dos/far_bytes.h"

namespace emu {

namespace {

// Where the name at DS:DX leads; when it leads nowhere, the call fails (a path not found, also
// where the drive says the file is not).
DosDrive::Place find_path(const Memory& mem, const DosDrive& drive, pc::Regs& r) {
    DosDrive::Place place = drive.find(read_asciiz(mem, r.ds, r.dx));
    if (place.error)
        dos_fail(r, place.error == dos_error::FILE_NOT_FOUND ? dos_error::PATH_NOT_FOUND : place.error);
    return place;
}

}  // namespace

void Dos::current_folder(pc::Regs& r) {
    const uint8_t drive = pc::low_byte(r.dx);
    if (drive != 0 && drive != 3) {
        dos_fail(r, dos_error::INVALID_DRIVE);
        return;
    }
    const std::string path = drive_.current_directory();
    copy_to_far(m_.memory, r.ds, r.si, reinterpret_cast<const uint8_t*>(path.c_str()), path.size() + 1);
    r.ax = 0x0100;
}

void Dos::change_folder(pc::Regs& r) {
    if (const uint16_t error = drive_.change_directory(read_asciiz(m_.memory, r.ds, r.dx)))
        dos_fail(r, error);
}

void Dos::make_folder(pc::Regs& r) {
    const DosDrive::Place place = find_path(m_.memory, drive_, r);
    if (place.error) return;
    if (place.exists || ::mkdirat(place.folder_fd(), place.name.c_str(), 0755) != 0)
        dos_fail(r, dos_error::ACCESS_DENIED);
}

void Dos::remove_folder(pc::Regs& r) {  // an empty folder, never the current one
    const DosDrive::Place place = find_path(m_.memory, drive_, r);
    if (place.error) return;
    if (!place.exists || !S_ISDIR(place.st.st_mode)) {
        dos_fail(r, dos_error::PATH_NOT_FOUND);
        return;
    }
    if (::unlinkat(place.folder_fd(), place.name.c_str(), AT_REMOVEDIR) != 0)
        dos_fail(r, dos_error::ACCESS_DENIED);
}

}  // namespace emu
