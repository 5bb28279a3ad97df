// Makes the demo's shipped samples from synthesis: DIR/voice.raw and DIR/drums.raw, each the demo's
// raw format (32-byte header, unsigned 8-bit mono) of one seamless loop.
//   make_samples [--rate=HZ] [--length=SAMPLES] [DIR]      (defaults 11025, 16384, samples)
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "host/samples/raw_sample.h"
#include "host/samples/sample_synth.h"

int main(int argc, char** argv) {
    CLI::App app{"Makes the demo's voice and drum samples from synthesis", "make_samples"};
    uint32_t rate_hz = host::DEMO_RATE_HZ;
    size_t length = host::DEMO_SAMPLES;
    std::string dir = "samples";
    app.add_option("--rate", rate_hz, "Sample rate in Hz")->check(CLI::Range(1000u, 96000u));
    app.add_option("--length", length, "Samples in each loop (the demo plays 16384)")
        ->check(CLI::Range(1ul, 1ul << 24));
    app.add_option("dir", dir, "Folder to write voice.raw and drums.raw into");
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
