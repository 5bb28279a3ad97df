#include "host/audio/line_in.h"

#include <sndfile.h>

#include "host/dsp/sinc_resample.h"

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
    left_.resize(size_t(got));
    right_.resize(size_t(got));
    for (size_t i = 0; i < size_t(got); ++i) {
        left_[i] = all[i * size_t(info.channels)];
        right_[i] = all[i * size_t(info.channels) + (info.channels > 1 ? 1 : 0)];  // mono on both sides
    }
    rate_hz_ = info.samplerate;
    out_left_.clear();
    out_right_.clear();
    out_rate_hz_ = 0;
    position_ = 0;
    return true;
}

void LineInFile::next(float& left, float& right, uint32_t rate_hz) {
    if (left_.empty() || rate_hz == 0) {
        left = right = 0;
        return;
    }
    if (rate_hz != out_rate_hz_) {
        // Carry on from the same place in the sound at the new rate.
        const double place = out_left_.empty() ? 0.0 : double(position_) / double(out_left_.size());
        out_left_ = sinc_resample(left_, uint32_t(rate_hz_), rate_hz);
        out_right_ = sinc_resample(right_, uint32_t(rate_hz_), rate_hz);
        out_rate_hz_ = rate_hz;
        position_ = size_t(place * double(out_left_.size()));
        if (out_left_.empty()) {
            left = right = 0;
            return;
        }
    }
    if (position_ >= out_left_.size()) position_ = 0;
    left = out_left_[position_];
    right = out_right_[position_];
    ++position_;
}

}  // namespace host
