// A streaming rate converter for interleaved frames of any channel count: 4-point cubic (Catmull-Rom)
// interpolation between the last input frames, with no filter: images of what it converts up, and
// aliasing going down. For a recording whose rate changes part way (WavWriter keeps its first rate)
// and the web page's sound (no speexdsp there); the audio device has stream_resampler, and whole
// files sinc_resample.
// Output lags input by two input frames. At equal rates frames pass through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class CubicResampler {
  public:
    explicit CubicResampler(unsigned channels, uint32_t in_hz = 1, uint32_t out_hz = 1);

    unsigned channels() const { return channels_; }
    uint32_t in_hz() const { return in_hz_; }
    uint32_t out_hz() const { return out_hz_; }
    // A rate change keeps the history, so the sound carries on without a click.
    void set_rates(uint32_t in_hz, uint32_t out_hz);
    // Output frames per input frame, times `stretch`, over the rates' own ratio: how a consumer whose
    // clock runs a little fast or slow (an audio device) is kept fed at its own pace. 1 by default.
    void set_stretch(double stretch);
    void reset();

    // Appends the output frames for `count` input frames to `out`.
    void process(const float* in, size_t count, std::vector<float>& out);

  private:
    unsigned channels_;
    uint32_t in_hz_ = 0, out_hz_ = 0;
    double stretch_ = 1;
    double step_ = 1;             // input frames per output frame
    double phase_ = 0;            // position of the next output between history frames 1 and 2
    std::vector<float> history_;  // 4 frames, oldest first
    std::vector<float> frames_;   // process()'s: the history's last three, then the input
};

}  // namespace host
