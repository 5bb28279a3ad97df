/*
 * Turns sound from a file, from memory or from decoded frames into mono samples at a chosen rate.
 * The three entry points differ only in their source and in where the result goes: each checks the
 * rate, gathers the mixed-down input in one vector and hands it to the same conversion step. That
 * step sets the length, resamples, optionally normalises and fills in the report. The caller's
 * report is written only on success.
 */
#include "host/samples/raw_convert.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/dsp/sinc_resample.h"
#include "host/samples/raw_sample.h"
#include "host/samples/sound_file.h"

namespace host {

namespace {

// Each frame's channels averaged.
SoundChunk mixdown(std::vector<float>& mono) {
    // The callback holds a reference to `mono`, so the vector must outlive it. Each call appends,
    // so sound delivered in several chunks joins up in order. `channels` must be at least 1, since
    // it divides the sum; a stereo frame of 0.5 and -0.25 becomes 0.125.
    return [&mono](const float* frames, size_t count, int channels) {
        const auto c = size_t(channels);
        for (size_t f = 0; f < count; ++f) {
            double sum = 0;
            for (size_t i = 0; i < c; ++i) sum += frames[f * c + i];
            mono.push_back(float(sum / double(c)));
        }
    };
}

// Both bounds are allowed. Callers run this before touching the input, so a bad rate costs no
// decoding.
bool check_rate(const RawConvertSettings& settings, std::string& error) {
    if (settings.rate_hz >= RAW_MIN_RATE_HZ && settings.rate_hz <= RAW_MAX_RATE_HZ) return true;
    error = "rate " + std::to_string(settings.rate_hz) + " Hz is outside " + std::to_string(RAW_MIN_RATE_HZ) +
            "-" + std::to_string(RAW_MAX_RATE_HZ) + " Hz";
    return false;
}

// From the mixed-down input to the samples to write.
bool convert(std::vector<float>& mono, const std::string& name, const SoundFormat& format,
             const RawConvertSettings& settings, std::vector<float>& out, RawConvertReport& report,
             std::string& error) {
    report.input_rate_hz = format.rate_hz;
    report.input_channels = format.channels;
    report.input_frames = mono.size();
    const double ratio = double(settings.rate_hz) / double(format.rate_hz);
    // A negative length means the whole input: 44100 frames at 44100 Hz converted to 11025 Hz have
    // a ratio of 0.25 and give 11025 samples.
    const uint64_t wanted = settings.length >= 0 ? uint64_t(settings.length)
                                                 : uint64_t(std::llround(double(mono.size()) * ratio));
    // Checked before resampling, so a refused size never has its output computed and `out` keeps
    // what it held. A length given in the settings is held to the same limit.
    if (wanted > RAW_MAX_SAMPLES) {
        error = "\"" + name + "\" would make " + std::to_string(wanted) + " samples at " +
                std::to_string(settings.rate_hz) + " Hz, more than " + std::to_string(RAW_MAX_SAMPLES) +
                " (give --length)";
        return false;
    }
    // Only as much as is kept is converted.
    out = sinc_resample(mono, format.rate_hz, settings.rate_hz,
                        settings.length >= 0 ? size_t(settings.length) : SIZE_MAX);
    // An input too short for the requested length is filled up with silence.
    if (settings.length >= 0) out.resize(size_t(settings.length), 0.0f);
    // The peak is taken from the kept samples only, after any cut. With a peak of 0.5 a sample of
    // 0.25 becomes 0.5; a peak above 1 scales the sound down. Pure silence is left alone, as it
    // would divide by zero.
    if (settings.normalize) {
        float peak = 0;
        for (float x : out) peak = std::max(peak, std::abs(x));
        if (peak > 0)
            for (float& x : out) x /= peak;
    }
    // Each comparison adds 0 or 1. The samples are counted, not limited, and one of exactly 1.0
    // does not count.
    for (float x : out) report.samples_clipped += std::abs(x) > 1.0f;
    report.samples_written = out.size();
    return true;
}

}  // namespace

bool convert_to_raw(const std::string& input_path, const std::string& output_path,
                    const RawConvertSettings& settings, std::string& error, RawConvertReport* report_out) {
    if (!check_rate(settings, error)) return false;
    RawConvertReport report;
    SoundFormat format;
    std::vector<float> mono, out;
    if (!read_sound_file(input_path, format, mixdown(mono), error)) {
        error = "cannot read " + error;
        return false;
    }
    if (!convert(mono, input_path, format, settings, out, report, error)) return false;
    // The output path is first used here, once reading and conversion have succeeded.
    if (!write_raw_file(output_path, settings.rate_hz, out, error)) return false;
    if (report_out) *report_out = report;
    return true;
}

bool convert_memory_to_samples(const void* data, size_t size, const std::string& name,
                               const RawConvertSettings& settings, std::vector<float>& out,
                               std::string& error, RawConvertReport* report_out) {
    if (!check_rate(settings, error)) return false;
    RawConvertReport report;
    SoundFormat format;
    std::vector<float> mono;
    if (!read_sound_memory(data, size, name, format, mixdown(mono), error)) {
        error = "cannot read " + error;
        return false;
    }
    if (!convert(mono, name, format, settings, out, report, error)) return false;
    if (report_out) *report_out = report;
    return true;
}

bool convert_frames_to_samples(const float* frames, size_t count, int channels, uint32_t rate_hz,
                               const std::string& name, const RawConvertSettings& settings,
                               std::vector<float>& out, std::string& error, RawConvertReport* report_out) {
    if (!check_rate(settings, error)) return false;
    // The channel count divides in the mixdown and the input rate in the conversion ratio, so
    // neither may be zero. A `count` of zero passes and is treated as an empty input.
    if (channels < 1 || rate_hz == 0) {
        error = "\"" + name + "\" holds no sound";
        return false;
    }
    RawConvertReport report;
    std::vector<float> mono;
    // All frames go through as a single chunk, so `frames` must hold `count` times `channels`
    // values.
    mixdown(mono)(frames, count, channels);
    SoundFormat format;
    format.rate_hz = rate_hz;
    format.channels = channels;
    if (!convert(mono, name, format, settings, out, report, error)) return false;
    if (report_out) *report_out = report;
    return true;
}

}  // namespace host
