// The files of a run, each with the option that names it, and the check that no output is one of
// the inputs or another output: the same device and inode (so links and other spellings count),
// or, for a name that does not exist yet, the same absolute path. Devices and FIFOs are exempt
// (two outputs may both go to /dev/null).
#pragma once

#include <string>
#include <vector>

namespace host {

struct NamedFile {
    enum class Use { Input, Output };
    std::string option;  // as the user wrote it: "--wav", "-F"
    std::string path;
    Use use = Use::Output;
};

// True when every output is a file of its own; otherwise false, with one line naming both in `error`,
// the output first, e.g. `--wav "x.raw" and -F "x.raw" name the same file`.
bool check_files_apart(const std::vector<NamedFile>& files, std::string& error);

}  // namespace host
