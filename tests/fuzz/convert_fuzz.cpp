// The sample converter (rawconv): any bytes are converted, whole at the lowest rate, cut to a length
// at the demo's rate and, normalised, at the highest, or refused with a message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/samples/raw_convert.h"
#include "host/samples/raw_sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::RawConvertSettings whole;
    whole.rate_hz = host::RAW_MIN_RATE_HZ;
    host::RawConvertSettings demo;
    demo.length = 4096;
    host::RawConvertSettings high = demo;
    high.rate_hz = host::RAW_MAX_RATE_HZ;
    high.normalize = true;
    for (const host::RawConvertSettings& s : {whole, demo, high}) {
        std::vector<float> out;
        std::string error;
        host::RawConvertReport report;
        if (!host::convert_memory_to_samples(data, size, "input", s, out, error, &report)) {
            if (error.empty()) std::abort();
            continue;
        }
        if (s.length >= 0 && out.size() != size_t(s.length)) std::abort();
        if (out.size() > host::RAW_MAX_SAMPLES) std::abort();
        uint8_t mix = 0;
        for (float x : out) mix ^= host::raw_byte(x);  // every sample becomes a byte
        (void)mix;
    }
    return 0;
}
