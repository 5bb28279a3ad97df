// The external line-in jack fed from an audio file: whatever libsndfile reads, looped like a
// player on repeat, resampled to the rate the card's output runs at.
#pragma once

#include <string>
#include <vector>

#include "emu/card/analog_stage.h"

namespace host {

class LineInFile {
public:
    // Reads the whole file; false with `error` set when it cannot be read.
    bool open(const std::string& path, std::string& error);
    // The next frame at `rate_hz` (linear interpolation between the file's frames).
    void next(float& left, float& right, uint32_t rate_hz);
    emu::AnalogStage::LineIn feed() {
        return [this](float& l, float& r, uint32_t rate) { next(l, r, rate); };
    }
    size_t frames() const { return left_.size(); }
    int rate_hz() const { return rate_hz_; }

private:
    std::vector<float> left_, right_;
    int rate_hz_ = 0;
    double position_ = 0;  // in the file's frames
};

}  // namespace host
