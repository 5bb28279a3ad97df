#include "host/run_files.h"

#include <cstdint>

namespace host {

std::string program_sample_file(const std::vector<std::string>& program_args) {
    std::string file;
    for (const std::string& arg : program_args) {
        size_t at = 0;
        if (at < arg.size() && arg[at] == '/') ++at;
        if (at < arg.size() && arg[at] == '-') ++at;
        // The program compares the letter's code AND 0x5F, as it does for every option.
        if (at < arg.size() && (uint8_t(arg[at]) & 0x5F) == 'F') file = arg.substr(at + 1);
    }
    return file;
}

std::vector<NamedFile> run_files(const Options& o) {
    using Use = NamedFile::Use;
    std::vector<NamedFile> files = {
        {"--script", o.script_file, Use::Input},
        {"--exec", o.exec_file, Use::Input},
        {"--line-in", o.audio.line_in_file, Use::Input},
        {"--hrtf", o.audio.hrtf_file, Use::Input},
        {"-F", program_sample_file(o.program_args), Use::Input},
        {"--screen-log", o.screen_log_file, Use::Output},
        {"--trace", o.trace_file, Use::Output},
        {"--plot", o.plot_file, Use::Output},
        {"--screenshot", o.screenshot_file, Use::Output},
        {"--wav", o.audio.wav_file, Use::Output},
        {"--speakers-wav", o.audio.speakers_wav_file, Use::Output},
        {"--listen-wav", o.audio.listen_wav_file, Use::Output},
    };
    std::erase_if(files, [](const NamedFile& f) { return f.path.empty(); });
    return files;
}

}  // namespace host
