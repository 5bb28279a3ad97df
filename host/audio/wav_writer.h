// A WAV file of 16-bit PCM frames with any number of channels, written through libsndfile.
//
// The file is created by open(), before anything runs, so that a path that cannot be written is
// found at once; its header is written when the first frames come, at their rate (whole Hz). Should
// the rate change later, the file keeps its first rate and later frames are converted to it (cubic
// interpolation), so the recording keeps the time and the pitch of what was played. A file that
// never gets a frame is closed as an empty WAV at DEFAULT_RATE_HZ.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/dsp/cubic_resampler.h"

struct sf_private_tag;

namespace host {

class WavWriter {
  public:
    static constexpr uint32_t DEFAULT_RATE_HZ = 11025;

    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or empties) the file. False, with a message naming the path and the reason, when it
    // cannot be written.
    bool open(const std::string& path, unsigned channels, std::string& error);
    const std::string& path() const { return path_; }
    unsigned channels() const { return channels_; }
    uint32_t rate_hz() const { return rate_hz_; }  // 0 until the first frames
    uint64_t frames_written() const { return frames_written_; }

    // Interleaved frames at `rate_hz`; 16-bit samples are written as they are, float ones (full scale
    // 1.0) are rounded and clipped.
    void write(const int16_t* frames, size_t count, uint32_t rate_hz);
    void write(const float* frames, size_t count, uint32_t rate_hz);

    // Finishes the header and closes the file. False with a message if anything failed on the way
    // (a full disk, say); the first failure is the one reported.
    bool close(std::string& error);

  private:
    bool start(uint32_t rate_hz);
    void write_float(const float* frames, size_t count);
    void fail(const std::string& what);

    std::string path_;
    unsigned channels_ = 0;
    int fd_ = -1;  // until libsndfile takes it over
    sf_private_tag* file_ = nullptr;
    uint32_t rate_hz_ = 0;
    uint64_t frames_written_ = 0;
    std::unique_ptr<CubicResampler> converter_;  // for frames at a rate other than the first
    std::vector<float> in_, out_;
    std::vector<int16_t> pcm_;
    std::string error_;
};

}  // namespace host
