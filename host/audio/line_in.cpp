/*
 * Keeps a sound file whole as two float channels at its own rate, and plays from a second copy
 * resampled to the caller's rate. Opening fills the first and discards the second; the next()
 * calls build the copy when the rate differs from the last one and then walk it with position_. A
 * rate change therefore converts the whole file inside that call.
 */
#include "host/audio/line_in.h"

#include <algorithm>

#include "host/dsp/sinc_resample.h"

namespace host {

SoundChunk LineInFile::collector() {
    left_.clear();
    right_.clear();
    // Appends, so the sound may arrive in several chunks; channels past the second are skipped.
    // The lambda holds `this`, so the object must outlive the read.
    return [this](const float* frames, size_t count, int channels) {
        const auto c = size_t(channels);
        for (size_t i = 0; i < count; ++i) {
            left_.push_back(frames[i * c]);
            right_.push_back(frames[i * c + (c > 1 ? 1 : 0)]);  // mono on both sides
        }
    };
}

bool LineInFile::finish_open(bool read_ok, const SoundFormat& format, const std::string& name,
                             std::string& error) {
    // Frames may have arrived before the read failed; dropping them makes next() give silence.
    if (!read_ok) {
        error = "cannot read line-in " + error;
        left_.clear();
        right_.clear();
        return false;
    }
    if (left_.empty()) {
        error = "line-in \"" + name + "\" holds no sound";
        return false;
    }
    rate_hz_ = int(format.rate_hz);
    out_left_.clear();
    out_right_.clear();
    // next() returns early for rate 0, so this forces a conversion on its first real call.
    out_rate_hz_ = 0;
    position_ = 0;
    return true;
}

bool LineInFile::open(const std::string& path, std::string& error) {
    SoundFormat format;
    const bool ok = read_sound_file(path, format, collector(), error);
    return finish_open(ok, format, path, error);
}

bool LineInFile::open_memory(const void* data, size_t size, const std::string& name, std::string& error) {
    SoundFormat format;
    const bool ok = read_sound_memory(data, size, name, format, collector(), error);
    return finish_open(ok, format, name, error);
}

void LineInFile::next(float& left, float& right, uint32_t rate_hz) {
    left = right = 0;
    if (left_.empty() || rate_hz == 0) return;
    if (rate_hz != out_rate_hz_) {
        // Carry on from the same place in the sound at the new rate.
        const double place = out_left_.empty() ? 0.0 : double(position_) / double(out_left_.size());
        out_left_ = sinc_resample(left_, uint32_t(rate_hz_), rate_hz, max_converted_frames_);
        out_right_ = sinc_resample(right_, uint32_t(rate_hz_), rate_hz, max_converted_frames_);
        out_rate_hz_ = rate_hz;
        // Frame 24000 of 48000 gives place 0.5, so frame 22050 of 44100. A place of 1.0 lands on
        // the end and wraps below.
        position_ = size_t(place * double(out_left_.size()));
    }
    if (out_left_.empty()) return;  // the whole file is shorter than a frame at this rate
    if (position_ >= out_left_.size()) position_ = 0;
    left = out_left_[position_];
    right = out_right_[position_];
    ++position_;
}

void LineInFile::next(float* left, float* right, size_t frames, uint32_t rate_hz) {
    if (frames == 0) return;
    next(left[0], right[0], rate_hz);  // converts the file first when the rate changed
    if (left_.empty() || rate_hz == 0 || out_left_.empty()) {
        std::fill(left + 1, left + frames, 0.0f);
        std::fill(right + 1, right + frames, 0.0f);
        return;
    }
    // The rest as they lie in the converted loop, coming round at its end.
    for (size_t done = 1; done < frames;) {
        if (position_ >= out_left_.size()) position_ = 0;
        const size_t n = std::min(frames - done, out_left_.size() - position_);
        std::copy_n(out_left_.data() + position_, n, left + done);
        std::copy_n(out_right_.data() + position_, n, right + done);
        position_ += n;
        done += n;
    }
}

}  // namespace host
