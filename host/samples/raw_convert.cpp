#include "host/samples/raw_convert.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/samples/raw_sample.h"
#include "host/dsp/sinc_resample.h"

namespace host {

namespace {

bool read_mono(const std::string& path, std::vector<float>& mono, RawConvertReport& report,
               std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read \"" + path + "\": " + sf_strerror(nullptr);
        return false;
    }
    report.input_rate_hz = uint32_t(info.samplerate);
    report.input_channels = info.channels;
    const auto channels = size_t(info.channels);
    std::vector<float> chunk(4096 * channels);
    for (;;) {
        const sf_count_t got = sf_readf_float(file, chunk.data(), 4096);
        if (got <= 0) break;
        for (sf_count_t f = 0; f < got; ++f) {
            double sum = 0;
            for (size_t c = 0; c < channels; ++c) sum += chunk[size_t(f) * channels + c];
            mono.push_back(float(sum / double(channels)));
        }
    }
    const int status = sf_error(file);
    const std::string why = sf_strerror(file);
    sf_close(file);
    if (status != SF_ERR_NO_ERROR) {
        error = "reading \"" + path + "\": " + why;
        return false;
    }
    report.input_frames = mono.size();
    if (info.samplerate <= 0) {
        error = "\"" + path + "\" gives no sample rate";
        return false;
    }
    return true;
}

}  // namespace

bool convert_to_raw(const std::string& input_path, const std::string& output_path,
                    const RawConvertSettings& settings, std::string& error, RawConvertReport* report_out) {
    if (settings.rate_hz < RAW_MIN_RATE_HZ || settings.rate_hz > RAW_MAX_RATE_HZ) {
        error = "rate " + std::to_string(settings.rate_hz) + " Hz is outside " +
                std::to_string(RAW_MIN_RATE_HZ) + "-" + std::to_string(RAW_MAX_RATE_HZ) + " Hz";
        return false;
    }
    RawConvertReport report;
    std::vector<float> mono;
    if (!read_mono(input_path, mono, report, error)) return false;
    std::vector<float> out = sinc_resample(mono, report.input_rate_hz, settings.rate_hz);
    if (settings.length >= 0) out.resize(size_t(settings.length), 0.0f);
    if (settings.normalize) {
        float peak = 0;
        for (float x : out) peak = std::max(peak, std::abs(x));
        if (peak > 0)
            for (float& x : out) x /= peak;
    }
    for (float x : out) report.samples_clipped += std::abs(x) > 1.0f;
    if (!write_raw_file(output_path, settings.rate_hz, out, error)) return false;
    report.samples_written = out.size();
    if (report_out) *report_out = report;
    return true;
}

}  // namespace host
