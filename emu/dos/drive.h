// Drive C: as a DOS program sees it: a folder of the host. A DOS name (an optional "C:", '\' or '/'
// between its parts, absolute from the drive's root or relative to the current directory) is looked
// up part by part inside the folder, each part matched without regard to case as DOS matches names;
// ".." never climbs above the root and a symbolic link is never followed, so no name reaches outside
// the folder. A name the drive makes (a new file, a new directory) is in upper case, as DOS writes
// names.
//
// Without a folder (the built-in demo's view) a name is the host's own, relative to the host's
// current folder, as the program's -F option takes it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

class DosDrive {
  public:
    // `root`: the folder; empty for the host's own names. The current directory starts at the
    // host's current folder when that lies inside the root, else at the root.
    explicit DosDrive(const std::string& root = "");
    ~DosDrive();
    DosDrive(const DosDrive&) = delete;
    DosDrive& operator=(const DosDrive&) = delete;

    bool confined() const { return root_fd_ >= 0; }
    // Why the root cannot be used (empty when it can).
    const std::string& root_error() const { return root_error_; }

    // Where a name leads: the folder that holds its last part (an open descriptor, or AT_FDCWD) and
    // that part's name on the host, with what is there (exists false when nothing is). The caller
    // opens it relative to `folder`, never following a link.
    struct Place {
        uint16_t error = 0;  // a DOS error code; 0: found
        int folder = -1;
        std::string name;
        bool exists = false;
        struct stat st {};
        // The folder as the *at() calls take it.
        int folder_fd() const { return folder >= 0 ? folder : AT_FDCWD; }
        Place() = default;
        Place(Place&& other) noexcept;
        Place& operator=(Place&&) = delete;
        ~Place();
    };
    Place find(const std::string& dos_name) const;

    // 3Bh, 47h: the current directory (as 47h gives it: no drive, no leading '\', upper case).
    uint16_t change_directory(const std::string& dos_name);
    std::string current_directory() const;

  private:
    // The host names of the folders from the root to the one `dos_name`'s last part lies in, and
    // that last part as given; an error when the name cannot be a DOS name.
    uint16_t split(const std::string& dos_name, std::vector<std::string>& folders, std::string& last) const;
    // The entry of folder `fd` whose name matches `dos_part` (the same name, else the same without
    // regard to case); empty when none does.
    static std::string match(int fd, const std::string& dos_part);

    int root_fd_ = -1;
    std::string root_error_;
    std::vector<std::string> current_;  // host names from the root
};

}  // namespace emu
