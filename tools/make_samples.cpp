// Makes the demo's shipped samples from synthesis: DIR/voice.raw and DIR/drums.raw, each the demo's
// raw format (32-byte header, unsigned 8-bit mono) of one seamless loop.
//   make_samples [--rate=HZ] [--length=SAMPLES] [DIR]      (defaults 11025, 16384, the tree's samples)
// Without DIR the samples go to the samples folder of the tree the binary was built in (beside its
// build folder), wherever it is started from; DIR is made if it is not there.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/samples/raw_sample.h"
#include "host/samples/sample_synth.h"
#include "tools/tool_main.h"

namespace {

std::string shipped_samples_dir() {
    std::error_code failed;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed) {
        const std::filesystem::path beside = exe.parent_path().parent_path() / "samples";
        if (std::filesystem::is_directory(beside, failed)) return beside.string();
    }
    return SRND_SOURCE_DIR "/samples";  // a build folder outside the tree
}

int run(int argc, char** argv) {
    CLI::App app{"Makes the demo's voice and drum samples from synthesis", "make_samples"};
    uint32_t rate_hz = host::DEMO_RATE_HZ;
    size_t length = host::DEMO_SAMPLES;
    std::string dir = shipped_samples_dir();
    app.add_option("--rate", rate_hz, "Sample rate in Hz")->check(CLI::Range(1000u, 96000u));
    app.add_option("--length", length, "Samples in each loop (the demo plays 16384)")
        ->check(CLI::Range(1ul, 1ul << 24));
    app.add_option("dir", dir, "Folder to write voice.raw and drums.raw into (default: the tree's samples)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;  // bad usage, as for srnd itself
    }

    const struct {
        const char* name;
        std::vector<float> (*make)(uint32_t, size_t);
    } sounds[] = {{"voice.raw", host::synth_voice}, {"drums.raw", host::synth_drums}};
    std::error_code failed;
    std::filesystem::create_directories(dir, failed);  // a failure shows when the file is written
    for (const auto& sound : sounds) {
        const std::string path = dir + "/" + sound.name;
        std::string error;
        if (!host::write_raw_file(path, rate_hz, sound.make(rate_hz, length), error)) {
            std::fprintf(stderr, "make_samples: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s: %zu samples at %u Hz\n", path.c_str(), length, rate_hz);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return tool_main("make_samples", run, argc, argv);
}
