/*
 * Decodes a sound file whole into two float channels, then plays them in an endless loop at
 * whatever rate each call asks for. open() fills the channels and rewinds; next() blends two
 * neighbouring frames and moves a fractional position on.
 */
#include "host/line_in.h"

#include <sndfile.h>

#include <cmath>

namespace host {

bool LineInFile::open(const std::string& path, std::string& error) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        error = "cannot read line-in \"" + path + "\": " + sf_strerror(nullptr);
        return false;
    }
    std::vector<float> all(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    if (got <= 0 || info.channels < 1 || info.samplerate <= 0) {
        error = "line-in \"" + path + "\" holds no sound";
        return false;
    }
    // Sized by the frames actually read, which can be fewer than the header promises.
    left_.resize(size_t(got));
    right_.resize(size_t(got));
    for (size_t i = 0; i < size_t(got); ++i) {
        left_[i] = all[i * size_t(info.channels)];
        right_[i] = all[i * size_t(info.channels) + (info.channels > 1 ? 1 : 0)];  // mono on both sides
    }
    rate_hz_ = info.samplerate;
    position_ = 0;
    return true;
}

void LineInFile::next(float& left, float& right, uint32_t rate_hz) {
    if (left_.empty() || rate_hz == 0) {
        left = right = 0;
        return;
    }
    const size_t n = left_.size();
    const size_t i = size_t(position_) % n;
    // The last frame blends into the first, so the loop closes without a gap.
    const size_t j = (i + 1) % n;
    const float frac = float(position_ - std::floor(position_));
    left = left_[i] + (left_[j] - left_[i]) * frac;
    right = right_[i] + (right_[j] - right_[i]) * frac;
    // A 22050 Hz file played at 44100 Hz advances half a frame a call; fmod keeps the fraction
    // across the wrap.
    position_ = std::fmod(position_ + double(rate_hz_) / rate_hz, double(n));
}

}  // namespace host
