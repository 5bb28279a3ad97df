// A streaming rate converter for interleaved frames of any channel count, through speexdsp's
// resampler: what the audio device gets from the card's frames. Chosen by measuring it against
// libsoxr at the card's 11048 Hz to 48000 Hz (docs/audio.md): at QUALITY a full-scale tone anywhere
// below 90% of the input's Nyquist leaves images and aliasing more than 100 dB down and its level
// within 0.001 dB, for 64 input frames of latency (5.8 ms at 11048 Hz); libsoxr, as clean, holds
// 22-70 ms of input before its output comes, more than the device's whole latency is meant to be.
//
// set_stretch() makes the output a little longer or shorter than the rates' own ratio, for a device
// whose clock runs fast or slow, without a click: speexdsp keeps its history and its phase. It
// rebuilds its tables for each new ratio (some 60 us), so a new stretch is taken at once only when
// it is far from the one in use, and otherwise at most once every RATIO_HOLD_S of input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SpeexResamplerState_;

namespace host {

class StreamResampler {
  public:
    static constexpr int QUALITY = 7;
    static constexpr double RATIO_HOLD_S = 0.05;
    // A stretch this far (relative) from the one in use is taken at once: a device's clock found
    // out at the start, not the small corrections after.
    static constexpr double RATIO_JUMP = 0.002;

    // Loads speexdsp (once); false with the reason when it cannot be loaded.
    static bool available(std::string& error);

    // available() must have said yes.
    explicit StreamResampler(unsigned channels, uint32_t in_hz = 1, uint32_t out_hz = 1);
    ~StreamResampler();
    StreamResampler(const StreamResampler&) = delete;
    StreamResampler& operator=(const StreamResampler&) = delete;

    unsigned channels() const { return channels_; }
    uint32_t in_hz() const { return in_hz_; }
    uint32_t out_hz() const { return out_hz_; }
    // A rate change keeps the history, so the sound carries on without a click.
    void set_rates(uint32_t in_hz, uint32_t out_hz);
    // Output frames per input frame, times `stretch`, over the rates' own ratio. 1 by default.
    void set_stretch(double stretch);
    // The stretch in effect (what set_stretch() asked, to the ratio's resolution, once taken).
    double stretch_in_use() const;
    // Silence in the filter's memory.
    void reset();
    // How many input frames late the output is.
    size_t latency_frames() const;

    // Appends the output frames for `count` input frames to `out`.
    void process(const float* in, size_t count, std::vector<float>& out);

  private:
    void apply_ratio();

    unsigned channels_;
    uint32_t in_hz_ = 0, out_hz_ = 0;
    double stretch_ = 1;            // asked for
    uint32_t ratio_den_ = 0;        // in use: the input rate over this many output frames a second
    uint64_t held_for_frames_ = 0;  // input since the ratio was last set
    SpeexResamplerState_* state_ = nullptr;
};

}  // namespace host
