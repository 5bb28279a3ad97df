// Converts any audio file that libsndfile reads into the demo's raw format: all channels mixed down
// to mono (their average), converted to the chosen rate (windowed sinc), optionally normalised, then
// written as unsigned 8-bit samples after the 32-byte header (host/raw_sample.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// The longest raw file written: 2^25 samples, about 50 minutes at 11025 Hz (the demo plays 16384).
constexpr uint64_t RAW_MAX_SAMPLES = uint64_t(1) << 25;

// The input is read with the bounds of host/samples/sound_file.h. False with a one-line message
// (naming the file and the reason) on failure; the output file is then left as it was.
bool convert_to_raw(const std::string& input_path, const std::string& output_path,
                    const RawConvertSettings& settings, std::string& error,
                    RawConvertReport* report = nullptr);

// The same from a file's bytes in memory, to the samples (full scale 1.0, before they become
// bytes); `name` stands for the input's path in messages.
bool convert_memory_to_samples(const void* data, size_t size, const std::string& name,
                               const RawConvertSettings& settings, std::vector<float>& out,
                               std::string& error, RawConvertReport* report = nullptr);

// The same from frames already decoded (a web page's decoder gives them): `count` frames of
// `channels` interleaved samples at `rate_hz`.
bool convert_frames_to_samples(const float* frames, size_t count, int channels, uint32_t rate_hz,
                               const std::string& name, const RawConvertSettings& settings,
                               std::vector<float>& out, std::string& error,
                               RawConvertReport* report = nullptr);

}  // namespace host
