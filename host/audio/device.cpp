#include "host/audio/device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/audio/device_pull.h"
#include "lazy/sdl_library.h"

namespace host {

namespace {

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The sound libraries under SDL (ALSA above all) write their own complaints to standard error while
// they look for a device; the one line the user needs comes from SDL_GetError(). This keeps their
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

bool AudioDevice::start_sdl(std::string& error) {
    if (sdl_started_) return true;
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
    return true;
}

std::vector<std::string> AudioDevice::output_names() const {
    std::vector<std::string> names;
    if (!sdl_started_) return names;
    const int count = sdl().GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char* n = sdl().GetAudioDeviceName(i, 0)) names.emplace_back(n);
    return names;
}

unsigned AudioDevice::offered_channels(const std::string& name) const {
    if (!sdl_started_) return 0;
    SDL_AudioSpec format{};
    if (name.empty()) {
        char* default_name = nullptr;
        if (sdl().GetDefaultAudioInfo(&default_name, &format, 0) != 0) return 0;
        sdl().free(default_name);
        return format.channels;
    }
    const int count = sdl().GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* n = sdl().GetAudioDeviceName(i, 0);
        if (n && name == n) return sdl().GetAudioDeviceSpec(i, 0, &format) == 0 ? format.channels : 0;
    }
    return 0;
}

bool AudioDevice::open(const std::string& name, unsigned channels, std::string& error,
                       uint32_t period_frames) {
    if (device_ != 0) {
        sdl().CloseAudioDevice(device_);
        device_ = 0;
    }
    if (!start_sdl(error)) return false;
    if (!StreamResampler::available(error)) return false;
    QuietStderr quiet;
    // Quad goes to SDL as 5.1 with a silent centre and LFE: SDL 2.26's PulseAudio backend gives a
    // 4-channel stream the first four speakers of WAVE's order (FL FR FC LFE), so the rear pair
    // would play on the centre and the LFE; in SDL's 6-channel order the rears are the last two
    // for every backend, and a 4-channel device gets SDL's own 5.1-to-quad conversion.
    sdl_channels_ = channels == 4 ? 6 : channels;
    SDL_AudioSpec want{}, have{};
    want.freq = int(WANTED_RATE_HZ);
    want.format = AUDIO_F32SYS;
    want.channels = uint8_t(sdl_channels_);
    want.samples = uint16_t(period_frames);
    want.callback = &AudioDevice::callback;
    want.userdata = this;
    // The device's own rate is taken, so that SDL does not resample a second time; the channels are
    // ours (SDL converts), since the layout was chosen for them.
    const SDL_AudioDeviceID id = sdl().OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have,
                                                       SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        error = sdl().GetError();
        close();
        return false;
    }
    device_ = id;
    name_ = name;
    if (name_.empty()) {
        char* default_name = nullptr;
        SDL_AudioSpec format{};
        if (sdl().GetDefaultAudioInfo(&default_name, &format, 0) == 0 && default_name) name_ = default_name;
        sdl().free(default_name);
    }
    channels_ = channels;
    rate_hz_ = uint32_t(have.freq);
    period_frames_ = have.samples ? have.samples : period_frames;
    ring_ = std::make_unique<AudioRing>(RING_PERIODS * period_frames_, sdl_channels_);
    resampler_ = std::make_unique<StreamResampler>(channels_);
    const auto frames_in = [this](emu::TimeNs ns) { return size_t(ns * int64_t(rate_hz_) / 1'000'000'000); };
    pace_ = std::make_unique<PullPace>(rate_hz_, period_frames_, frames_in(FILL_MARGIN_NS));
    policy_ = std::make_unique<LatePolicy>(period_frames_, frames_in(FILL_MARGIN_NS),
                                           frames_in(LATE_SLACK_NS), LATE_WINDOW_CALLBACKS);
    next_pull_ns_.store(0, std::memory_order_relaxed);
    pull_every_ns_.store(0, std::memory_order_relaxed);
    stretch_.store(1.0, std::memory_order_relaxed);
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

emu::TimeNs AudioDevice::next_pull_in_ns(emu::TimeNs at_least_ns) const {
    int64_t every = pull_every_ns_.load(std::memory_order_relaxed);
    if (every <= 0) every = period_ns();
    return host::next_pull_in_ns(next_pull_ns_.load(std::memory_order_relaxed), every, steady_ns(),
                                 at_least_ns);
}

void AudioDevice::write(const float* frames, size_t count, uint32_t rate_hz) {
    if (device_ == 0 || count == 0 || rate_hz == 0) return;
    resampler_->set_rates(rate_hz, rate_hz_);
    resampler_->set_stretch(stretch_.load(std::memory_order_relaxed));
    out_.clear();
    resampler_->process(frames, count, out_);
    const size_t made = out_.size() / channels_;
    const float* frames_out = out_.data();
    if (sdl_channels_ != channels_) {  // FL FR BL BR as FL FR FC LFE BL BR
        as_sdl_.resize(made * sdl_channels_);
        for (size_t i = 0; i < made; ++i) {
            const float* q = &out_[i * 4];
            float* o = &as_sdl_[i * 6];
            o[0] = q[0], o[1] = q[1], o[2] = o[3] = 0.0f, o[4] = q[2], o[5] = q[3];
        }
        frames_out = as_sdl_.data();
    }
    // What does not fit is the oldest of the burst: it would be heard late anyway.
    const size_t room = ring_->capacity() - std::min(ring_->capacity(), ring_->size());
    const size_t skipped = made > room ? made - room : 0;
    dropped_ += skipped;
    ring_->push(frames_out + skipped * sdl_channels_, made - skipped);
}

void AudioDevice::callback(void* self, uint8_t* stream, int bytes) {
    AudioDevice& d = *static_cast<AudioDevice*>(self);
    float* out = reinterpret_cast<float*>(stream);
    const size_t frames = size_t(bytes) / (d.sdl_channels_ * sizeof(float));
    const PullResult r = serve_pull(*d.ring_, *d.pace_, *d.policy_, steady_ns(), out, frames);
    d.next_pull_ns_.store(d.pace_->next_pull_ns(), std::memory_order_relaxed);
    d.pull_every_ns_.store(d.pace_->pull_every_ns(), std::memory_order_relaxed);
    d.stretch_.store(d.pace_->stretch(), std::memory_order_relaxed);
    if (r.late > 0) d.late_.fetch_add(r.late, std::memory_order_relaxed);
    if (r.silent > 0) d.underrun_.fetch_add(r.silent, std::memory_order_relaxed);
    if (d.on_callback) d.on_callback(out, frames);
}

}  // namespace host
