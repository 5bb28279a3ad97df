// Where the sound card's analogue stereo output goes: frames in order, at the card's output rate.
// The host fans them out to the audio device, WAV files and the surround receiver.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

class AudioOut {
  public:
    virtual ~AudioOut() = default;
    // `frames` stereo frames, left then right, signed 16-bit; `rate_hz` is the output rate they
    // were made at (it changes only when the program changes the card's rate).
    virtual void write(const int16_t* left_right, size_t frames, uint32_t rate_hz) = 0;
};

}  // namespace emu
