// The external line-in jack fed from an audio file: whatever libsndfile reads, looped like a
// player on repeat, converted (windowed sinc) to the rate the card's output runs at whenever that
// rate changes. The file is read with the bounds of host/samples/sound_file.h. At the card's rate
// the loop is at most MAX_CONVERTED_FRAMES long: at a rate so high that the whole file would not
// fit, its first MAX_CONVERTED_FRAMES are looped. A file that comes to no frame at the card's rate
// is silence.
#pragma once

#include <string>
#include <vector>

#include "emu/card/analog_stage.h"
#include "host/samples/sound_file.h"

namespace host {

class LineInFile {
  public:
    static constexpr size_t MAX_CONVERTED_FRAMES = size_t(1) << 24;
    explicit LineInFile(size_t max_converted_frames = MAX_CONVERTED_FRAMES)
        : max_converted_frames_(max_converted_frames) {}

    // Reads the whole file; false with `error` set when it cannot be read or holds no sound.
    bool open(const std::string& path, std::string& error);
    // The same from a file's bytes in memory; `name` stands for its path in messages.
    bool open_memory(const void* data, size_t size, const std::string& name, std::string& error);
    // The next frame at `rate_hz`.
    void next(float& left, float& right, uint32_t rate_hz);
    // The next `frames` frames, as that many calls of next() give them.
    void next(float* left, float* right, size_t frames, uint32_t rate_hz);
    emu::AnalogStage::LineIn feed() {
        return [this](float* l, float* r, size_t frames, uint32_t rate) { next(l, r, frames, rate); };
    }
    size_t frames() const { return left_.size(); }
    int rate_hz() const { return rate_hz_; }
    size_t loop_frames() const { return out_left_.size(); }  // at the last rate asked for

  private:
    SoundChunk collector();
    bool finish_open(bool read_ok, const SoundFormat& format, const std::string& name, std::string& error);

    size_t max_converted_frames_;
    std::vector<float> left_, right_;  // as the file holds them
    int rate_hz_ = 0;
    std::vector<float> out_left_, out_right_;  // converted to out_rate_hz_
    uint32_t out_rate_hz_ = 0;
    size_t position_ = 0;  // in the converted frames
};

}  // namespace host
