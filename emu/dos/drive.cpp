/*
 * Turns a DOS name into an open host folder and a host file name. The name is cut into parts, and
 * split() walks them from the root or from current_, with match() picking the host's spelling of
 * each folder it enters. find() then opens that list of folders again from root_fd_ and hands the
 * last descriptor to a Place, which closes it when destroyed. current_ holds host spellings, so
 * later walks need no search for them; change_directory() replaces it only once the whole walk has
 * succeeded.
 */
#include "emu/dos/drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "emu/dos/errors.h"

namespace emu {

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// A character no DOS name holds (a wildcard, a control character).
bool forbidden(char c) {
    // The cast matters where char is signed: a byte of 80h or above would be negative, count as
    // below 20h, and make accented names forbidden.
    return uint8_t(c) < 0x20 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

// The parts between the separators, and whether the name starts at the root; false for a drive other
// than C:.
bool parts_of(const std::string& dos_name, std::vector<std::string>& parts, bool& absolute) {
    std::string name = dos_name;
    if (name.size() >= 2 && name[1] == ':') {
        if (name[0] != 'C' && name[0] != 'c') return false;
        name = name.substr(2);
    }
    absolute = !name.empty() && (name[0] == '\\' || name[0] == '/');
    parts.clear();
    std::string part;
    for (char c : name) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return true;
}

// Opens folder `name` of `at`, never through a link.
int open_folder_in(int at, const std::string& name) {
    return ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

DosDrive::Place::Place(Place&& other) noexcept
    : error(other.error),
      folder(other.folder),
      name(std::move(other.name)),
      exists(other.exists),
      st(other.st) {
    // Ownership moves with the descriptor; left in place, it would be closed by both destructors.
    other.folder = -1;
}

DosDrive::Place::~Place() {
    if (folder >= 0) ::close(folder);
}

DosDrive::DosDrive(const std::string& root) {
    if (root.empty()) return;
    root_fd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd_ < 0) {
        root_error_ = std::strerror(errno);
        return;
    }
    // Where the host's current folder lies inside the root, the program starts there.
    char root_real[PATH_MAX], here[PATH_MAX];
    if (!::realpath(root.c_str(), root_real) || !::realpath(".", here)) return;
    std::string inside(here);
    const std::string base(root_real);
    const std::string prefix = base == "/" ? base : base + "/";
    // The prefix ends in a slash so that /srv/dosbox does not count as inside /srv/dos. From
    // /srv/dos/games/x the start is games, x; in the root itself nothing matches and current_
    // stays empty, which is the root.
    if (inside.rfind(prefix, 0) != 0) return;
    inside = inside.substr(prefix.size());
    std::vector<std::string> parts;
    bool absolute = false;
    parts_of(inside, parts, absolute);
    current_ = parts;
}

DosDrive::~DosDrive() {
    if (root_fd_ >= 0) ::close(root_fd_);
}

std::string DosDrive::match(int fd, const std::string& dos_part) {
    struct stat st {};
    // An exact match wins, which settles a host folder holding both readme and README; otherwise
    // the first match the listing yields is taken.
    if (::fstatat(fd, dos_part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return dos_part;
    // A fresh open of the same folder: closedir() closes this descriptor, and the caller's fd
    // stays open with its own position.
    const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return "";
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return "";
    }
    const std::string want = upper(dos_part);
    std::string found;
    while (const dirent* e = ::readdir(dir))
        if (upper(e->d_name) == want) {
            found = e->d_name;
            break;
        }
    ::closedir(dir);
    return found;
}

uint16_t DosDrive::split(const std::string& dos_name, std::vector<std::string>& folders,
                         std::string& last) const {
    std::vector<std::string> parts;
    bool absolute = false;
    if (!parts_of(dos_name, parts, absolute)) return dos_error::PATH_NOT_FOUND;
    folders = absolute ? std::vector<std::string>{} : current_;
    last.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        for (char c : part)
            if (forbidden(c))
                return i + 1 == parts.size() ? dos_error::FILE_NOT_FOUND : dos_error::PATH_NOT_FOUND;
        // The last part is not looked up here, since a file to be created need not exist. From
        // GAMES\SAVE, ..\A.TXT gives the folder GAMES and last A.TXT; a name ending in . or ..
        // leaves last empty.
        if (i + 1 == parts.size() && part != "." && part != "..") {
            last = part;
            break;
        }
        if (part == ".") continue;
        if (part == "..") {
            if (!folders.empty()) folders.pop_back();  // the root's parent is the root
            continue;
        }
        // A folder on the way: it must be there, a folder, and no link.
        int fd = ::dup(root_fd_);
        for (const std::string& f : folders) {
            const int next = open_folder_in(fd, f);
            ::close(fd);
            fd = next;
            if (fd < 0) return dos_error::PATH_NOT_FOUND;
        }
        const std::string host = match(fd, part);
        const int opened = host.empty() ? -1 : open_folder_in(fd, host);
        ::close(fd);
        if (opened < 0) return dos_error::PATH_NOT_FOUND;
        ::close(opened);
        folders.push_back(host);
    }
    return 0;
}

DosDrive::Place DosDrive::find(const std::string& dos_name) const {
    Place place;
    if (!confined()) {
        place.folder = -1;  // AT_FDCWD is used for the host's own names
        place.name = dos_name;
        place.exists = !dos_name.empty() && ::stat(dos_name.c_str(), &place.st) == 0;
        return place;
    }
    std::vector<std::string> folders;
    std::string last;
    place.error = split(dos_name, folders, last);
    if (place.error) return place;
    if (last.empty()) {  // a folder, not a file
        place.error = dos_error::ACCESS_DENIED;
        return place;
    }
    // Starts as a duplicate so that the loop can close each descriptor it leaves without closing
    // root_fd_.
    int fd = ::dup(root_fd_);
    for (const std::string& f : folders) {
        const int next = fd < 0 ? -1 : open_folder_in(fd, f);
        if (fd >= 0) ::close(fd);
        fd = next;
    }
    if (fd < 0) {
        place.error = dos_error::PATH_NOT_FOUND;
        return place;
    }
    place.folder = fd;
    const std::string host = match(fd, last);
    // An entry that exists keeps the host's spelling; a missing save.dat becomes SAVE.DAT, the
    // name a create will use.
    place.name = host.empty() ? upper(last) : host;
    place.exists = !host.empty() && ::fstatat(fd, host.c_str(), &place.st, AT_SYMLINK_NOFOLLOW) == 0;
    if (place.exists && S_ISLNK(place.st.st_mode)) place.error = dos_error::ACCESS_DENIED;  // never followed
    return place;
}

uint16_t DosDrive::change_directory(const std::string& dos_name) {
    if (!confined() || dos_name.empty()) return dos_error::PATH_NOT_FOUND;
    std::vector<std::string> folders;
    std::string last;
    // The added \. makes the real last part a folder on the way, so split() checks that it opens
    // as one: GAMES becomes GAMES\. and yields folders ending in GAMES, with last empty.
    if (const uint16_t error = split(dos_name + "\\.", folders, last)) return error;
    current_ = folders;
    return 0;
}

std::string DosDrive::current_directory() const {
    std::string path;
    for (const std::string& f : current_) {
        if (!path.empty()) path.push_back('\\');
        path.append(upper(f));
    }
    return path;
}

}  // namespace emu
