// Converts any audio file that libsndfile reads into the demo's raw format: all channels mixed down
// to mono (their average), converted to the chosen rate (windowed sinc), optionally normalised, then
// written as unsigned 8-bit samples after the 32-byte header (host/raw_sample.h).
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct RawConvertSettings {
    uint32_t rate_hz = 11025;
    long length = -1;        // samples to write, cut or padded with silence; -1: all of them
    bool normalize = false;  // scale the loudest sample to full scale
};

struct RawConvertReport {
    uint32_t input_rate_hz = 0;
    int input_channels = 0;
    uint64_t input_frames = 0;
    uint64_t samples_written = 0;
    uint64_t samples_clipped = 0;  // beyond full scale after mixdown and gain
};

constexpr uint32_t RAW_MIN_RATE_HZ = 1000;
constexpr uint32_t RAW_MAX_RATE_HZ = 96000;

// False with a one-line message (naming the file and the reason) on failure; the output file is
// then not written or may be incomplete.
bool convert_to_raw(const std::string& input_path, const std::string& output_path,
                    const RawConvertSettings& settings, std::string& error,
                    RawConvertReport* report = nullptr);

}  // namespace host
