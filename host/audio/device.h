// An audio output device, through SDL2: frames of any channel count at the card's rate, converted to
// the device's rate on the machine's thread (dsp/stream_resampler) and handed over in a small
// lock-free ring; the device's callback only drains the ring (an underrun plays silence).
//
// Heard at once: the device buffer is DEVICE_PERIOD_FRAMES; the callback notes when it pulls, and
// the machine (AudioPacer) brings the card up to now a little before the next pull and writes what
// it played. When the callback comes, the ring should hold one period plus FILL_MARGIN_NS; a level
// change is then heard about a device period plus AudioPacer's LEAD_NS, that margin and the
// resampler's latency after it was made.
//
// Kept there although no device's clock runs exactly with the wall clock the machine follows: the
// card's frames are resampled to the rate the callback really takes them at and nudged by the
// ring's level (PullPace, from the device's first pulls on). What waits too long is dropped
// (LatePolicy): after a stall of the machine (which then catches up at once) the backlog goes
// within a few callbacks, a short gap instead of a lasting lag. A write that does not fit the ring
// keeps its newest frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emu/scheduler.h"
#include "host/audio/late_policy.h"
#include "host/audio/pull_pace.h"
#include "host/audio/ring.h"
#include "host/dsp/stream_resampler.h"

namespace host {

class AudioDevice {
  public:
    static constexpr uint32_t WANTED_RATE_HZ = 48000;
    static constexpr uint32_t DEVICE_PERIOD_FRAMES = 512;
    static constexpr size_t RING_PERIODS = 16;
    static constexpr emu::TimeNs LATE_SLACK_NS = 3'000'000;
    static constexpr unsigned LATE_WINDOW_CALLBACKS = 4;
    static constexpr emu::TimeNs FILL_MARGIN_NS = 500'000;

    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Starts SDL's audio (once; open() does it too). False with SDL's reason.
    bool start_sdl(std::string& error);
    // SDL's names of the output devices, in its order (start_sdl first).
    std::vector<std::string> output_names() const;
    // The channels the named device (the default one for "") offers, 0 when SDL cannot say.
    unsigned offered_channels(const std::string& name) const;

    // Opens the named output device (the default one for "") for `channels` channels and starts it
    // (playing silence until frames come); SDL mixes down or up if the device has other channels.
    // On failure (SDL's, or no resampler: speexdsp cannot be loaded) returns false with the reason in
    // `error`; the object then stays closed and write() does nothing.
    bool open(const std::string& name, unsigned channels, std::string& error,
              uint32_t period_frames = DEVICE_PERIOD_FRAMES);
    bool open(std::string& error) { return open("", 2, error); }
    void close();
    bool is_open() const { return device_ != 0; }

    // SDL's name of the opened device ("" when SDL cannot name the default one).
    const std::string& name() const { return name_; }
    unsigned channels() const { return channels_; }
    // The channels SDL is given (6 for a quad layout: see open()).
    unsigned sdl_channels() const { return sdl_channels_; }
    uint32_t rate_hz() const { return rate_hz_; }
    uint32_t period_frames() const { return period_frames_; }
    emu::TimeNs period_ns() const;

    // Any thread: wall nanoseconds from now to the callback's next pull that is at least
    // `at_least_ns` away, from the device's pace (PullPace::next_pull_ns); negative before the
    // first pull.
    emu::TimeNs next_pull_in_ns(emu::TimeNs at_least_ns) const;

    // Machine thread: frames of channels() interleaved samples (full scale 1.0) at the card's rate.
    void write(const float* frames, size_t count, uint32_t rate_hz);

    // The device's frames per frame of its nominal rate, as write() resamples for them (1 before the
    // pulls tell).
    double stretch() const { return stretch_.load(std::memory_order_relaxed); }

    // Counters for the curious: frames dropped as late (by the callback, or a full ring), silent
    // frames the callback played while it had been started.
    uint64_t dropped_frames() const { return dropped_ + late_.load(std::memory_order_relaxed); }
    uint64_t underrun_frames() const { return underrun_.load(std::memory_order_relaxed); }

    // For measurements: called on the device's thread with every buffer the callback fills, frames
    // of sdl_channels() (set it before open()).
    std::function<void(const float* frames, size_t count)> on_callback;

  private:
    static void callback(void* self, uint8_t* stream, int bytes);

    uint32_t device_ = 0;
    std::string name_;
    unsigned channels_ = 2;      // the frames written
    unsigned sdl_channels_ = 2;  // SDL's: 6 for a quad layout
    uint32_t rate_hz_ = 0;
    uint32_t period_frames_ = 0;
    std::unique_ptr<AudioRing> ring_;
    std::unique_ptr<StreamResampler> resampler_;
    std::vector<float> out_;
    std::vector<float> as_sdl_;  // quad frames in SDL's 5.1 order
    uint64_t dropped_ = 0;
    // The callback's own.
    std::unique_ptr<PullPace> pace_;
    std::unique_ptr<LatePolicy> policy_;
    // What the callback tells the machine's thread.
    std::atomic<uint64_t> late_{0};
    std::atomic<int64_t> next_pull_ns_{0};   // steady clock; 0 before the first pull
    std::atomic<int64_t> pull_every_ns_{0};  // the time between pulls, averaged; 0: the period
    std::atomic<uint64_t> underrun_{0};
    std::atomic<double> stretch_{1.0};  // read by write()
    static_assert(std::atomic<double>::is_always_lock_free);
    bool sdl_started_ = false;
};

}  // namespace host
