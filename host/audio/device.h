// The host's default audio device, through SDL2: the card's stereo output, converted to the device's
// rate on the machine's thread and handed over in a small lock-free ring; the device's callback only
// drains the ring (an underrun plays silence).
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

    // Opens the default output device and starts it (playing silence until frames come). On failure
    // returns false with the reason in `error`; the object then stays closed and write() does nothing.
    bool open(std::string& error);
    void close();
    bool is_open() const { return device_ != 0; }

    uint32_t rate_hz() const { return rate_hz_; }
    uint32_t period_frames() const { return period_frames_; }
    emu::TimeNs period_ns() const;

    // Machine thread: stereo frames at the card's rate.
    void write(const int16_t* left_right, size_t frames, uint32_t rate_hz);

    // Counters for the curious: frames the full ring dropped, silent frames the callback played
    // while it had been started.
    uint64_t dropped_frames() const { return dropped_; }
    uint64_t underrun_frames() const { return underrun_.load(std::memory_order_relaxed); }

  private:
    static void callback(void* self, uint8_t* stream, int bytes);

    uint32_t device_ = 0;
    uint32_t rate_hz_ = 0;
    uint32_t period_frames_ = 0;
    std::unique_ptr<AudioRing> ring_;
    CubicResampler resampler_{2};
    std::vector<float> in_, out_;
    uint64_t dropped_ = 0;
    size_t largest_burst_ = 0;  // device frames of the largest recent write
    std::atomic<uint64_t> underrun_{0};
    bool waiting_for_period_ = true;  // the callback's own state
    bool sdl_started_ = false;
};

}  // namespace host
