// Every file a run reads or writes, with the option that names it: checked together before any
// output is opened (host/files/file_identity.h), so that no output replaces an input or another
// output. The options' files come from their table (host/option_table.cpp); the program's -F file
// is read from its arguments.
#pragma once

#include <string>
#include <vector>

#include "host/files/file_identity.h"
#include "host/options.h"

namespace host {

std::vector<NamedFile> run_files(const Options& options);

// The sample file the program will open: the value of its last -F option, read as the program
// reads its command line ("/" and "-" before the letter are both optional, the letter in either
// case, as its code AND 0x5F). Empty when there is none.
std::string program_sample_file(const std::vector<std::string>& program_args);

// "cannot open WHAT "PATH": WHY", the message for a file of the run that cannot be opened.
std::string cannot_open(const char* what, const std::string& path, const std::string& why);

}  // namespace host
