#include "host/audio/wav_writer.h"

#include "host/lazy/sndfile_library.h"


#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace host {

namespace {

int16_t to_pcm16(float x) {
    return int16_t(std::clamp(std::lround(double(x) * 32768.0), -32768L, 32767L));
}

// `what "path": why`, built by appending (GCC 12 sees a false overlap in a chain of operator+).
std::string quoted_problem(const char* what, const std::string& path, const std::string& why) {
    std::string s = what;
    s.append(" \"").append(path).append("\": ").append(why);
    return s;
}

}  // namespace

WavWriter::~WavWriter() {
    end_file();
    output_.discard();
}

bool WavWriter::open(const std::string& path, unsigned channels, std::string& error) {
    end_file();
    output_.discard();
    channels_ = channels;
    rate_hz_ = 0;
    frames_written_ = 0;
    error_.clear();
    converter_.reset();
    pending_.clear();
    std::string why;
    if (!load_sndfile(why) || !output_.open(path, why)) {
        error = quoted_problem("cannot write", path, why);
        return false;
    }
    pending_.reserve(BUFFER_BYTES / sizeof(int16_t) + 4096);
    return true;
}

bool WavWriter::start(uint32_t rate_hz) {
    SF_INFO info{};
    info.samplerate = int(rate_hz);
    info.channels = int(channels_);
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    rate_hz_ = rate_hz;
    file_ = sndfile().open_fd(output_.fd(), SFM_WRITE, &info, SF_FALSE);
    if (!file_) {
        fail(sndfile().strerror(nullptr));
        return false;
    }
    // Each write brings the header's lengths up to date.
    sndfile().command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    last_write_ = std::chrono::steady_clock::now();
    return true;
}

void WavWriter::fail(const std::string& what) {
    if (error_.empty()) error_ = quoted_problem("writing", output_.path(), what);
}

void WavWriter::write(const int16_t* frames, size_t count, uint32_t rate_hz) {
    if (count == 0 || rate_hz == 0 || !error_.empty() || !output_.is_open()) return;
    if (!file_ && !start(rate_hz)) return;
    if (rate_hz == rate_hz_) {
        pending_.insert(pending_.end(), frames, frames + count * channels_);
        frames_written_ += count;
        flush();
        return;
    }
    in_.resize(count * channels_);
    std::transform(frames, frames + count * channels_, in_.begin(),
                   [](int16_t s) { return float(s) / 32768.0f; });
    write(in_.data(), count, rate_hz);
}

void WavWriter::write(const float* frames, size_t count, uint32_t rate_hz) {
    if (count == 0 || rate_hz == 0 || !error_.empty() || !output_.is_open()) return;
    if (!file_ && !start(rate_hz)) return;
    if (rate_hz == rate_hz_) {
        append_float(frames, count);
        return;
    }
    if (!converter_) converter_ = std::make_unique<CubicResampler>(channels_);
    converter_->set_rates(rate_hz, rate_hz_);
    out_.clear();
    converter_->process(frames, count, out_);
    append_float(out_.data(), out_.size() / channels_);
}

void WavWriter::append_float(const float* frames, size_t count) {
    const size_t at = pending_.size();
    pending_.resize(at + count * channels_);
    std::transform(frames, frames + count * channels_, pending_.begin() + long(at), to_pcm16);
    frames_written_ += count;
    flush();
}

// Writes what is held once there is a buffer's worth, or once it has waited too long.
void WavWriter::flush() {
    const auto now = std::chrono::steady_clock::now();
    if (pending_.size() * sizeof(int16_t) < BUFFER_BYTES && now - last_write_ < MAX_HOLD) return;
    last_write_ = now;
    if (pending_.empty() || !file_) return;
    const auto count = sf_count_t(pending_.size() / channels_);
    const sf_count_t n = sndfile().writef_short(file_, pending_.data(), count);
    pending_.clear();
    if (n != count) fail(sndfile().strerror(file_));
}

void WavWriter::end_file() {
    if (file_) {
        sndfile().close(file_);
        file_ = nullptr;
    }
    pending_.clear();
}

bool WavWriter::finish(std::string& error) {
    if (!output_.is_open()) {
        error = error_.empty() ? quoted_problem("writing", output_.path(), "not open") : error_;
        return false;
    }
    if (!file_ && error_.empty()) start(DEFAULT_RATE_HZ);
    if (file_ && error_.empty()) {
        last_write_ = {};
        flush();
    }
    if (file_ && sndfile().error(file_) != SF_ERR_NO_ERROR) fail(sndfile().strerror(file_));
    if (file_ && sndfile().close(file_) != 0) fail("finishing the header failed");
    file_ = nullptr;
    end_file();
    std::string why;
    if (error_.empty() && !output_.finish(why)) fail(why);
    if (!error_.empty()) {
        output_.discard();
        error = error_;
        return false;
    }
    return true;
}

bool WavWriter::put_in_place(std::string& error) {
    std::string why;
    if (output_.commit(why)) return true;
    error = quoted_problem("writing", output_.path(), why);
    return false;
}

}  // namespace host
