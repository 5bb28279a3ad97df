/*
 * Rejects a list of named files when an output is the same file as another entry; two inputs may
 * share one. Each path is first reduced to an identity, then each output is compared with the
 * other entries, and the first clash fills `error` and ends the search.
 */
#include "host/files/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

namespace host {

namespace {

struct Identity {
    bool checked = false;  // false: a device or a FIFO, or no name at all
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string absolute;  // for a name that does not exist yet
};

Identity identity(const std::string& path) {
    Identity id;
    if (path.empty()) return id;
    struct stat st {};
    // stat follows symbolic links, so a link, a hard link and the plain name all yield one device
    // and inode.
    if (::stat(path.c_str(), &st) == 0) {
        // Left unchecked, so /dev/null may be named twice.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return id;
        id.checked = id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    std::error_code ec;
    // Resolves the part that exists and normalises the rest, so "new.wav" and "./new.wav" compare
    // equal before either is created.
    const std::filesystem::path p =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    id.checked = true;
    id.absolute = ec ? path : p.string();
    return id;
}

bool same(const Identity& a, const Identity& b) {
    if (!a.checked || !b.checked || a.exists != b.exists) return false;
    return a.exists ? a.device == b.device && a.inode == b.inode : a.absolute == b.absolute;
}

}  // namespace

bool check_files_apart(const std::vector<NamedFile>& files, std::string& error) {
    std::vector<Identity> ids;
    ids.reserve(files.size());
    for (const NamedFile& f : files) ids.push_back(identity(f.path));
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].use != NamedFile::Use::Output) continue;
        for (size_t j = 0; j < files.size(); ++j) {
            // Two outputs meet once, at the later one: with outputs at 0 and 2, i = 0 skips j = 2
            // and i = 2 takes j = 0.
            if (j == i || (files[j].use == NamedFile::Use::Output && j > i)) continue;
            if (!same(ids[i], ids[j])) continue;
            // The output first; of two outputs the one listed first.
            const bool both_outputs = files[j].use == NamedFile::Use::Output;
            const NamedFile& first = both_outputs ? files[j] : files[i];
            const NamedFile& second = both_outputs ? files[i] : files[j];
            error = first.option + " \"" + first.path + "\" and " + second.option + " \"" + second.path +
                    "\" name the same file";
            return false;
        }
    }
    return true;
}

}  // namespace host
