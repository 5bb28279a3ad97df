#include "host/audio/device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/lazy/sdl_library.h"

namespace host {

namespace {

// The sound libraries under SDL (ALSA above all) write their own complaints to standard error while
// they look for a device; the one line the user needs comes from sdl().GetError(). This keeps their
// chatter off the terminal while a device is being opened.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_;
};

}  // namespace

AudioDevice::AudioDevice() = default;

AudioDevice::~AudioDevice() {
    close();
}

bool AudioDevice::open(std::string& error) {
    close();
    if (!load_sdl(error)) return false;
    // The host has its own handlers for SIGINT and SIGTERM; SDL must leave them alone.
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl().SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "srnd");
    QuietStderr quiet;
    if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = sdl().GetError();
        return false;
    }
    sdl_started_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = int(WANTED_RATE_HZ);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = uint16_t(DEVICE_PERIOD_FRAMES);
    want.callback = &AudioDevice::callback;
    want.userdata = this;
    // The device's own rate is taken, so that SDL does not resample a second time.
    const SDL_AudioDeviceID id =
        sdl().OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        error = sdl().GetError();
        close();
        return false;
    }
    device_ = id;
    rate_hz_ = uint32_t(have.freq);
    period_frames_ = have.samples ? have.samples : DEVICE_PERIOD_FRAMES;
    ring_ = std::make_unique<AudioRing>(RING_PERIODS * period_frames_, 2);
    waiting_for_period_ = true;
    largest_burst_ = 0;
    sdl().PauseAudioDevice(device_, 0);
    return true;
}

void AudioDevice::close() {
    if (device_ != 0) {
        sdl().CloseAudioDevice(device_);  // waits for a callback that is running
        device_ = 0;
    }
    ring_.reset();
    if (sdl_started_) {
        sdl().QuitSubSystem(SDL_INIT_AUDIO);
        sdl_started_ = false;
    }
}

emu::TimeNs AudioDevice::period_ns() const {
    return rate_hz_ ? emu::clock_periods_ns(period_frames_, rate_hz_) : 0;
}

void AudioDevice::write(const int16_t* left_right, size_t frames, uint32_t rate_hz) {
    if (device_ == 0 || frames == 0 || rate_hz == 0) return;
    resampler_.set_rates(rate_hz, rate_hz_);
    in_.resize(2 * frames);
    std::transform(left_right, left_right + 2 * frames, in_.begin(),
                   [](int16_t s) { return float(s) / 32768.0f; });
    out_.clear();
    resampler_.process(in_.data(), frames, out_);
    const size_t made = out_.size() / 2;
    // The largest recent burst: one long stall of the machine raises it only for a moment.
    largest_burst_ = std::max(made, largest_burst_ - largest_burst_ / 64);
    const size_t limit = std::min(ring_->capacity(), largest_burst_ + 2 * size_t(period_frames_));
    const size_t waiting = ring_->size();
    const size_t room = limit > waiting ? limit - waiting : 0;
    const size_t taken = ring_->push(out_.data(), std::min(made, room));
    dropped_ += made - taken;
}

void AudioDevice::callback(void* self, uint8_t* stream, int bytes) {
    AudioDevice& d = *static_cast<AudioDevice*>(self);
    float* out = reinterpret_cast<float*>(stream);
    const size_t frames = size_t(bytes) / (2 * sizeof(float));
    if (d.waiting_for_period_ && d.ring_->size() < std::min<size_t>(frames, d.period_frames_)) {
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }
    d.waiting_for_period_ = false;
    const size_t silent = drain_or_silence(*d.ring_, out, frames);
    if (silent > 0) {
        d.underrun_.fetch_add(silent, std::memory_order_relaxed);
        d.waiting_for_period_ = true;
    }
}

}  // namespace host
