// A WAV file read whole through libsndfile, as float samples (full scale 1.0).
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace test {

struct WavFile {
    int rate = 0, channels = 0;
    std::vector<float> samples;  // interleaved
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

// Empty (no channels) when the file cannot be read.
inline WavFile read_wav_file(const std::string& path) {
    WavFile w;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return w;
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.samples.resize(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(f, w.samples.data(), info.frames);
    sf_close(f);
    return w;
}

}  // namespace test
