#include "host/run_files.h"

#include <cstdint>

#include "host/option_table.h"

namespace host {

std::string program_sample_file(const std::vector<std::string>& program_args) {
    std::string file;
    for (const std::string& arg : program_args) {
        size_t at = 0;
        // Each prefix is taken at most once and in this order: "/-Fa.raw", "-fa.raw" and "Fa.raw"
        // all give "a.raw", but "-/Fa.raw" gives nothing.
        if (at < arg.size() && arg[at] == '/') ++at;
        if (at < arg.size() && arg[at] == '-') ++at;
        // The program compares the letter's code AND 0x5F, as it does for every option.
        if (at < arg.size() && (uint8_t(arg[at]) & 0x5F) == 'F') file = arg.substr(at + 1);
    }
    return file;
}

std::string cannot_open(const char* what, const std::string& path, const std::string& why) {
    return std::string("cannot open ") + what + " \"" + path + "\": " + why;
}

std::vector<NamedFile> run_files(const Options& o) {
    // The inputs first, then the outputs, each in the table's order: a clash names the output first.
    std::vector<NamedFile> files;
    for (const NamedFile::Use use : {NamedFile::Use::Input, NamedFile::Use::Output}) {
        for (const OptionSpec& entry : host_options())
            if (entry.kind == OptionKind::File && entry.use == use && !entry.path(o).empty())
                files.push_back({entry.name, entry.path(o), use});
        if (use == NamedFile::Use::Input)
            if (std::string sample = program_sample_file(o.program_args); !sample.empty())
                files.push_back({"-F", std::move(sample), use});
    }
    return files;
}

}  // namespace host
