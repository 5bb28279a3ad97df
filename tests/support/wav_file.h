// A recorded WAV read back whole through libsndfile, and its channels' levels over a stretch of time.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace test {

struct Wav {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved, full scale 1.0
};

inline Wav read_wav(const std::string& path) {
    Wav w;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &w.info);
    if (!f) return w;
    w.samples.resize(size_t(w.info.frames * w.info.channels));
    sf_readf_float(f, w.samples.data(), w.info.frames);
    sf_close(f);
    return w;
}

// Each channel's level in dB over machine seconds [from, to) of the file.
inline std::vector<double> levels_db(const Wav& w, double from, double to) {
    const auto ch = size_t(w.info.channels);
    std::vector<double> energy(ch, 0.0);
    const auto first = size_t(from * w.info.samplerate), last = size_t(to * w.info.samplerate);
    for (size_t i = first; i < last && i < size_t(w.info.frames); ++i)
        for (size_t c = 0; c < ch; ++c) energy[c] += double(w.samples[i * ch + c]) * w.samples[i * ch + c];
    for (double& e : energy) e = 10 * std::log10(e / double(last - first) + 1e-20);
    return energy;
}

}  // namespace test
