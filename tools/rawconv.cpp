// Converts any audio file that libsndfile reads into the demo's raw sample format.
//   rawconv [--rate=HZ] [--length=SAMPLES] [--normalize] INPUT OUTPUT
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "host/files/file_identity.h"
#include "host/samples/raw_convert.h"
#include "host/samples/raw_sample.h"
#include "tools/tool_main.h"

namespace {

// Turns one audio file into one raw file in a single pass: the command line fills the settings,
// the two paths are checked against each other, the conversion runs, and its report becomes the
// summary and warnings. The status is 2 when the command line or the pair of paths is refused, 1
// when the conversion fails, and 0 otherwise, even after a warning.
int run(int argc, char** argv) {
    CLI::App app{
        "Converts an audio file into the demo's raw format: a 32-byte header, then unsigned 8-bit mono "
        "samples. Channels are mixed down to mono and the rate converted.",
        "rawconv"};
    host::RawConvertSettings settings;
    std::string input, output;
    app.add_option("--rate", settings.rate_hz,
                   "Sample rate of the output in Hz (the demo's -R; default 11025)")
        ->check(CLI::Range(host::RAW_MIN_RATE_HZ, host::RAW_MAX_RATE_HZ));
    // Negative values are refused here, so the length < 0 test near the end holds only when the
    // option was not given.
    app.add_option(
           "--length", settings.length,
           "Write exactly SAMPLES samples, cut or padded with silence (the demo reads 16384); default all")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--normalize", settings.normalize, "Scale the loudest sample to full scale");
    app.add_option("input", input, "Any file libsndfile reads (WAV, AIFF, FLAC, Ogg, ...)")->required();
    app.add_option("output", output, "The raw file to write")->required();
    try {
        // CallForHelp derives from ParseError, so it has to be caught first; otherwise --help
        // would end with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Called for the message it prints; CLI11's own exit code is dropped in favour of 2.
        app.exit(e);
        return 2;  // bad usage, as for srnd itself
    }

    std::string error;
    // The output written over the input would lose it (the same name, a link, another spelling).
    if (!host::check_files_apart(
            {{"OUTPUT", output, host::NamedFile::Use::Output}, {"INPUT", input, host::NamedFile::Use::Input}},
            error)) {
        std::fprintf(stderr, "rawconv: %s\n", error.c_str());
        return 2;
    }
    host::RawConvertReport report;
    if (!host::convert_to_raw(input, output, settings, error, &report)) {
        std::fprintf(stderr, "rawconv: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %llu frames, %d channel%s at %u Hz -> %s: %llu samples at %u Hz\n", input.c_str(),
                (unsigned long long)report.input_frames, report.input_channels,
                report.input_channels == 1 ? "" : "s", report.input_rate_hz, output.c_str(),
                (unsigned long long)report.samples_written, settings.rate_hz);
    if (report.samples_clipped)
        std::fprintf(stderr, "rawconv: %llu samples were beyond full scale and clipped (try --normalize)\n",
                     (unsigned long long)report.samples_clipped);
    // Without --length, 10000 samples written bring the note, as 6384 of the demo's 16384 are
    // lacking; with --length=10000 the short file was asked for and nothing is said.
    if (settings.length < 0 && report.samples_written < host::DEMO_SAMPLES)
        std::fprintf(stderr,
                     "rawconv: note: the demo plays %zu samples; the rest of its loop will be silence\n",
                     host::DEMO_SAMPLES);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Parse errors are dealt with inside run, so status 70 is left for exceptions from the other
    // steps.
    return tool_main("rawconv", run, argc, argv);
}
