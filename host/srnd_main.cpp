// The whole of srnd: the command line, then the help, the version, the device list or a run.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/audio/setup.h"
#include "host/files/standard_output.h"
#include "host/message_text.h"
#include "host/options.h"
#include "host/run.h"
#include "host/version.h"

namespace host {

int srnd_main(int argc, char** argv) {
    if (!hold_standard_streams()) {
        print_message("writing standard output: " + std::string(std::strerror(EBADF)));
        return STATUS_OUTPUT_FAILED;
    }
    const int status = report_exceptions([argc, argv] {
        const ParsedOptions parsed = parse_options(argc, argv, look_around());
        if (parsed.options.help) {
            write_standard_output(usage_text());
            return 0;
        }
        if (parsed.options.version) {
            write_standard_output(version_text());
            return 0;
        }
        if (!parsed.error.empty()) {
            print_message(parsed.error);
            std::fputs(short_usage().c_str(), stderr);
            return STATUS_BAD_INPUT;
        }
        for (const std::string& warning : parsed.warnings) print_message(warning);
        if (parsed.options.audio.device_name == LIST_DEVICES) {
            std::string error, none;
            if (list_audio_devices(stdout, error, none)) {
                if (!none.empty()) print_message(none);
                return 0;
            }
            print_message("no audio (" + error + ")");
            return 1;
        }
        return run(parsed.options);
    });
    // The help, the version and the device list are output too (a run has looked already).
    std::string why;
    if (!standard_output_written(why)) {
        print_message("writing standard output: " + why);
        return status == 0 ? STATUS_OUTPUT_FAILED : status;
    }
    return status;
}

}  // namespace host
