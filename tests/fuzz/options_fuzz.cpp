// The host's command line: arguments are the input's lines; any of them parse or give one message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte says where the run is: terminals on standard input and output, or not.
    const host::Surroundings where{(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 8) != 0,
                                   (data[0] & 4) ? "TERM=dumb" : ""};
    std::vector<std::string> args{"srnd"};
    std::string arg;
    for (size_t i = 1; i < size && args.size() < 64; ++i) {
        if (data[i] == '\n' || data[i] == '\0') {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += char(data[i]);
        }
    }
    if (!arg.empty()) args.push_back(arg);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const host::ParsedOptions parsed = host::parse_options(int(argv.size()), argv.data(), where);
    if (!parsed.error.empty() && parsed.error.find('\n') != std::string::npos) std::abort();
    return 0;
}
