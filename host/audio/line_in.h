// The external line-in jack fed from an audio file: whatever libsndfile reads, looped like a
// player on repeat, converted (windowed sinc) to the rate the card's output runs at whenever that
// rate changes.
#pragma once

#include <string>
#include <vector>

#include "emu/card/analog_stage.h"

namespace host {

class LineInFile {
public:
    // Reads the whole file; false with `error` set when it cannot be read.
    bool open(const std::string& path, std::string& error);
    // The next frame at `rate_hz`.
    void next(float& left, float& right, uint32_t rate_hz);
    emu::AnalogStage::LineIn feed() {
        return [this](float& l, float& r, uint32_t rate) { next(l, r, rate); };
    }
    size_t frames() const { return left_.size(); }
    int rate_hz() const { return rate_hz_; }

private:
    std::vector<float> left_, right_;  // as the file holds them
    int rate_hz_ = 0;
    std::vector<float> out_left_, out_right_;  // converted to out_rate_hz_
    uint32_t out_rate_hz_ = 0;
    size_t position_ = 0;  // in the converted frames
};

}  // namespace host
