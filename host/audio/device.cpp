#include "host/audio/device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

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
    QuietStderr quiet;
    SDL_AudioSpec want{}, have{};
    want.freq = int(WANTED_RATE_HZ);
    want.format = AUDIO_F32SYS;
    want.channels = uint8_t(channels);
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
    ring_ = std::make_unique<AudioRing>(RING_PERIODS * period_frames_, channels_);
    resampler_ = std::make_unique<CubicResampler>(channels_);
    waiting_for_period_ = true;
    last_pull_ns_.store(0, std::memory_order_relaxed);
    pull_every_ns_.store(0, std::memory_order_relaxed);
    slack_frames_ = size_t(LATE_SLACK_NS * int64_t(rate_hz_) / 1'000'000'000);
    fill_margin_frames_ = size_t(FILL_MARGIN_NS * int64_t(rate_hz_) / 1'000'000'000);
    stretch_.store(1.0, std::memory_order_relaxed);
    rate_since_ns_ = 0;
    rate_frames_ = 0;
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
    const int64_t last = last_pull_ns_.load(std::memory_order_relaxed);
    if (last == 0) return -1;
    int64_t every = pull_every_ns_.load(std::memory_order_relaxed);
    if (every <= 0) every = period_ns();
    if (every <= 0) return -1;
    const int64_t in = last + every - steady_ns();
    if (in >= at_least_ns) return in;
    return in + (at_least_ns - in + every - 1) / every * every;  // pulls missed or too near: a later one
}

void AudioDevice::write(const float* frames, size_t count, uint32_t rate_hz) {
    if (device_ == 0 || count == 0 || rate_hz == 0) return;
    resampler_->set_rates(rate_hz, rate_hz_);
    resampler_->set_stretch(stretch_.load(std::memory_order_relaxed));
    out_.clear();
    resampler_->process(frames, count, out_);
    const size_t made = out_.size() / channels_;
    // What does not fit is the oldest of the burst: it would be heard late anyway.
    const size_t room = ring_->capacity() - std::min(ring_->capacity(), ring_->size());
    const size_t skipped = made > room ? made - room : 0;
    dropped_ += skipped;
    ring_->push(out_.data() + skipped * channels_, made - skipped);
}

namespace {
// How long the pulls are averaged over for the device's true rate: long enough that a device that
// pulls unevenly averages out, short enough to follow a clock that wanders.
constexpr int64_t RATE_WINDOW_NS = 8'000'000'000;
// Further apart than the device's own pace could ever be: the device stalled or restarted.
constexpr double MAX_RATE_ERROR = 0.1;
}  // namespace

void AudioDevice::callback(void* self, uint8_t* stream, int bytes) {
    AudioDevice& d = *static_cast<AudioDevice*>(self);
    float* out = reinterpret_cast<float*>(stream);
    const size_t frames = size_t(bytes) / (d.channels_ * sizeof(float));
    // Where the pulls fall, for the pacer. A gap far from the period (the device started, stalled, or
    // pulls two periods at once) says nothing about the pace and is not averaged in.
    const int64_t now = steady_ns();
    const int64_t last = d.last_pull_ns_.load(std::memory_order_relaxed);
    const int64_t period = d.period_ns();
    const bool paced = last != 0 && now - last > period / 2 && now - last < 2 * period;
    if (paced) {
        const int64_t every = d.pull_every_ns_.load(std::memory_order_relaxed);
        d.pull_every_ns_.store(every ? (7 * every + (now - last)) / 8 : now - last,
                               std::memory_order_relaxed);
    }
    d.last_pull_ns_.store(now, std::memory_order_relaxed);
    const size_t waiting = d.ring_->size();

    // The device's true rate: the frames its pulls took over the time they took (the window halved
    // when full, so that it keeps the last seconds). A pause restarts it.
    if (!paced) {
        d.rate_since_ns_ = now;
        d.rate_frames_ = 0;
    } else {
        const int64_t over = now - d.rate_since_ns_;
        if (over >= period * 8) {
            const double rate = d.rate_frames_ * 1e9 / double(over);
            const double drift =
                std::clamp(rate / double(d.rate_hz_), 1 - MAX_RATE_ERROR, 1 + MAX_RATE_ERROR);
            // More waiting than wanted: a little fewer frames until it is down, and the other way.
            const double excess = double(waiting) - double(frames + d.fill_margin_frames_);
            const double nudge =
                std::clamp(-excess / (double(d.rate_hz_) * FILL_TIME_CONSTANT_S), -MAX_NUDGE, MAX_NUDGE);
            d.stretch_.store(drift * (1 + nudge), std::memory_order_relaxed);
        }
        if (over >= RATE_WINDOW_NS) {
            d.rate_since_ns_ = now - over / 2;
            d.rate_frames_ /= 2;
        }
    }
    d.rate_frames_ += double(frames);

    if (d.waiting_for_period_ && waiting < std::min<size_t>(frames, d.period_frames_)) {
        std::fill(out, out + d.channels_ * frames, 0.0f);
    } else {
        // The sound for the time the last pulls played silence came after it: late, and dropped
        // (down to what this pull wants and the margin), so that what follows is heard on time. The
        // first pull that plays starts with the newest period for the same reason.
        if (d.waiting_for_period_) d.owed_frames_ = d.ring_->capacity();
        d.waiting_for_period_ = false;
        size_t skipped = 0;
        if (d.owed_frames_ > 0 && waiting > frames + d.fill_margin_frames_) {
            skipped = d.ring_->skip(std::min(d.owed_frames_, waiting - frames - d.fill_margin_frames_));
            d.late_.fetch_add(skipped, std::memory_order_relaxed);
        }
        // Beyond a period and the slack, what has waited at every callback of the last few was
        // played too long ago: drop the oldest. (A backlog that comes and goes is the threads'
        // jitter; dropping it would only make a gap.)
        d.least_waiting_ = std::min(d.least_waiting_, d.ring_->size());
        if (++d.callbacks_seen_ == LATE_WINDOW_CALLBACKS) {
            const size_t wanted = frames + d.slack_frames_;
            if (d.least_waiting_ > wanted)
                d.late_.fetch_add(d.ring_->skip(d.least_waiting_ - wanted), std::memory_order_relaxed);
            d.least_waiting_ = SIZE_MAX;
            d.callbacks_seen_ = 0;
        }
        const size_t silent = drain_or_silence(*d.ring_, out, frames);
        if (silent > 0) d.underrun_.fetch_add(silent, std::memory_order_relaxed);
        // Pulls in a row that lack frames (a stall) owe all of their silence.
        d.owed_frames_ = silent > 0 ? std::min(d.owed_frames_ - skipped + silent, d.ring_->capacity()) : 0;
    }
    if (d.on_callback) d.on_callback(out, frames);
}

}  // namespace host
