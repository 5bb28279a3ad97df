#include "host/audio/wav_writer.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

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
    std::string ignored;
    close(ignored);
}

bool WavWriter::open(const std::string& path, unsigned channels, std::string& error) {
    std::string ignored;
    close(ignored);
    path_ = path;
    channels_ = channels;
    rate_hz_ = 0;
    frames_written_ = 0;
    error_.clear();
    converter_.reset();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error = quoted_problem("cannot write", path, std::strerror(errno));
        return false;
    }
    return true;
}

bool WavWriter::start(uint32_t rate_hz) {
    SF_INFO info{};
    info.samplerate = int(rate_hz);
    info.channels = int(channels_);
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_TRUE);
    if (!file_) {
        fail(sf_strerror(nullptr));
        ::close(fd_);
    }
    fd_ = -1;
    rate_hz_ = rate_hz;
    return file_ != nullptr;
}

void WavWriter::fail(const std::string& what) {
    if (error_.empty()) error_ = quoted_problem("writing", path_, what);
}

void WavWriter::write(const int16_t* frames, size_t count, uint32_t rate_hz) {
    if (count == 0 || rate_hz == 0 || !error_.empty()) return;
    if (!file_ && (fd_ < 0 || !start(rate_hz))) return;
    if (rate_hz == rate_hz_) {
        const sf_count_t n = sf_writef_short(file_, frames, sf_count_t(count));
        frames_written_ += uint64_t(std::max<sf_count_t>(n, 0));
        if (n != sf_count_t(count)) fail(sf_strerror(file_));
        return;
    }
    in_.resize(count * channels_);
    std::transform(frames, frames + count * channels_, in_.begin(),
                   [](int16_t s) { return float(s) / 32768.0f; });
    write(in_.data(), count, rate_hz);
}

void WavWriter::write(const float* frames, size_t count, uint32_t rate_hz) {
    if (count == 0 || rate_hz == 0 || !error_.empty()) return;
    if (!file_ && (fd_ < 0 || !start(rate_hz))) return;
    if (rate_hz == rate_hz_) {
        write_float(frames, count);
        return;
    }
    if (!converter_) converter_ = std::make_unique<CubicResampler>(channels_);
    converter_->set_rates(rate_hz, rate_hz_);
    out_.clear();
    converter_->process(frames, count, out_);
    write_float(out_.data(), out_.size() / channels_);
}

void WavWriter::write_float(const float* frames, size_t count) {
    pcm_.resize(count * channels_);
    std::transform(frames, frames + pcm_.size(), pcm_.begin(), to_pcm16);
    const sf_count_t n = sf_writef_short(file_, pcm_.data(), sf_count_t(count));
    frames_written_ += uint64_t(std::max<sf_count_t>(n, 0));
    if (n != sf_count_t(count)) fail(sf_strerror(file_));
}

bool WavWriter::close(std::string& error) {
    if (fd_ >= 0 && !file_) start(DEFAULT_RATE_HZ);
    if (file_) {
        if (sf_close(file_) != 0) fail("closing failed");
        file_ = nullptr;
    }
    if (!error_.empty()) {
        error = error_;
        error_.clear();
        return false;
    }
    return true;
}

}  // namespace host
