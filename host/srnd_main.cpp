// The whole of srnd: the command line, then the help, the version, the device list or a run.
#include <cstdio>

#include "host/audio/setup.h"
#include "host/options.h"
#include "host/run.h"
#include "host/version.h"

namespace host {

int srnd_main(int argc, char** argv) {
    return report_exceptions([argc, argv] {
        const ParsedOptions parsed = parse_options(argc, argv, look_around());
        if (parsed.options.help) {
            std::fputs(usage_text().c_str(), stdout);
            return 0;
        }
        if (parsed.options.version) {
            std::fputs(version_text().c_str(), stdout);
            return 0;
        }
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "srnd: %s\n%s", parsed.error.c_str(), short_usage().c_str());
            return STATUS_BAD_INPUT;
        }
        for (const std::string& warning : parsed.warnings)
            std::fprintf(stderr, "srnd: %s\n", warning.c_str());
        if (parsed.options.audio.device_name == LIST_DEVICES) {
            std::string error;
            if (list_audio_devices(stdout, error)) return 0;
            std::fprintf(stderr, "srnd: no audio (%s)\n", error.c_str());
            return 1;
        }
        return run(parsed.options);
    });
}

}  // namespace host
