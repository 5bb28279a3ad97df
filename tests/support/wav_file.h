// A WAV file read whole through libsndfile, as float samples (full scale 1.0), and its channels'
// levels over a stretch of time.
#pragma once

#include <sndfile.h>

#include <cmath>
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

// Each channel's level in dB over seconds [from, to) of the file.
inline std::vector<double> levels_db(const WavFile& w, double from, double to) {
    const auto ch = size_t(w.channels);
    std::vector<double> energy(ch, 0.0);
    const auto first = size_t(from * w.rate), last = size_t(to * w.rate);
    for (size_t i = first; i < last && i < w.frames(); ++i)
        for (size_t c = 0; c < ch; ++c) energy[c] += double(w.samples[i * ch + c]) * w.samples[i * ch + c];
    for (double& e : energy) e = 10 * std::log10(e / double(last - first) + 1e-20);
    return energy;
}

}  // namespace test
