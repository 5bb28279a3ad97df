// Reading any sound file libsndfile knows (WAV, FLAC, Ogg, AIFF, ...) with nothing trusted from its
// header: only a regular file is opened, and without blocking (a FIFO or a device is refused before
// it can hang the run); the rate must be SOUND_MIN_RATE_HZ-SOUND_MAX_RATE_HZ; the frames are read in
// chunks of a bounded size, whatever length the header claims (0 for a stream of unknown length, or
// billions), and a file longer than SOUND_MAX_FRAMES is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace host {

constexpr uint32_t SOUND_MIN_RATE_HZ = 1;
constexpr uint32_t SOUND_MAX_RATE_HZ = 1'000'000;
// 2^25 frames: over twelve minutes at 44.1 kHz.
constexpr uint64_t SOUND_MAX_FRAMES = uint64_t(1) << 25;

struct SoundFormat {
    uint32_t rate_hz = 0;
    int channels = 0;
};

// Interleaved frames, full scale 1.0, as they are read.
using SoundChunk = std::function<void(const float* frames, size_t count, int channels)>;

// False with `"path": why` in `error` when the file cannot be opened, is not a sound file, breaks a
// bound or fails part way; `chunk` may have had some frames by then.
bool read_sound_file(const std::string& path, SoundFormat& format, const SoundChunk& chunk,
                     std::string& error);
// The same from bytes in memory; `name` stands for the path in messages.
bool read_sound_memory(const void* data, size_t size, const std::string& name, SoundFormat& format,
                       const SoundChunk& chunk, std::string& error);

}  // namespace host
