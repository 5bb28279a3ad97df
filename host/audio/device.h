// An audio output device, through SDL2: frames of any channel count at the card's rate, converted to
// the device's rate on the machine's thread and handed over in a small lock-free ring; the device's
// callback only drains the ring (an underrun plays silence).
//
// Latency is kept to what the machine's bursts need, so that a level change is heard soon: the device
// buffer is DEVICE_PERIOD_FRAMES; the machine hands over its sound in bursts ("up to now" at each
// card access and at each end of a DMA block, 23 ms at 11025 Hz), so the ring keeps at most the
// largest recent burst plus two periods (and never more than RING_PERIODS periods): a machine further
// ahead than that loses the excess. After an underrun the callback waits until a period's worth is
// waiting again before it plays on, which rebuilds the cushion the bursts need. The smaller the
// bursts, the smaller the delay: AudioPacer renders the card once a period (period_ns()).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emu/scheduler.h"
#include "host/audio/ring.h"
#include "host/dsp/cubic_resampler.h"

namespace host {

class AudioDevice {
  public:
    static constexpr uint32_t WANTED_RATE_HZ = 48000;
    static constexpr uint32_t DEVICE_PERIOD_FRAMES = 512;
    static constexpr size_t RING_PERIODS = 16;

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
    // On failure returns false with the reason in `error`; the object then stays closed and write()
    // does nothing.
    bool open(const std::string& name, unsigned channels, std::string& error);
    bool open(std::string& error) { return open("", 2, error); }
    void close();
    bool is_open() const { return device_ != 0; }

    // SDL's name of the opened device ("" when SDL cannot name the default one).
    const std::string& name() const { return name_; }
    unsigned channels() const { return channels_; }
    uint32_t rate_hz() const { return rate_hz_; }
    uint32_t period_frames() const { return period_frames_; }
    emu::TimeNs period_ns() const;

    // Machine thread: frames of channels() interleaved samples (full scale 1.0) at the card's rate.
    void write(const float* frames, size_t count, uint32_t rate_hz);

    // Counters for the curious: frames the full ring dropped, silent frames the callback played
    // while it had been started.
    uint64_t dropped_frames() const { return dropped_; }
    uint64_t underrun_frames() const { return underrun_.load(std::memory_order_relaxed); }

    // For measurements: called on the device's thread with every buffer the callback fills (set it
    // before open()).
    std::function<void(const float* frames, size_t count)> on_callback;

  private:
    static void callback(void* self, uint8_t* stream, int bytes);

    uint32_t device_ = 0;
    std::string name_;
    unsigned channels_ = 2;
    uint32_t rate_hz_ = 0;
    uint32_t period_frames_ = 0;
    std::unique_ptr<AudioRing> ring_;
    std::unique_ptr<CubicResampler> resampler_;
    std::vector<float> out_;
    uint64_t dropped_ = 0;
    size_t largest_burst_ = 0;  // device frames of the largest recent write
    std::atomic<uint64_t> underrun_{0};
    bool waiting_for_period_ = true;  // the callback's own state
    bool sdl_started_ = false;
};

}  // namespace host
