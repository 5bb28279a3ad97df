// The speaker meter: how loud each of the receiver's four feeds is, and a small room diagram of it
// for the console to draw beside the 80x25 screen.
//
// Ballistics: each feed's RMS is a one-pole average of its square with a 50 ms time constant (a tone
// that starts reads 2 dB low after 50 ms and within 0.2 dB after 150 ms; one that stops falls about
// 4.3 dB per 50 ms). A peak-hold marker holds the highest RMS for one second, then falls 20 dB a
// second until it meets the RMS again. Levels are in dB relative to full scale (1.0), from -60 dB up.
//
// rows() draws, in ROWS rows of exactly WIDTH columns of UTF-8 (box drawing and block elements, one
// column each):
//   ┌────────── front ───────────┐
//   │    L        C        R     │
//   │ ████▍··· ███████▌ ██▏···▏· │    one cell = 7.5 dB, eighth-cell steps; ▏ marks the peak hold
//   │  -21 dB   -4 dB   -35 dB   │
//   │                            │
//   │             S              │
//   │          █████···          │
//   │           -18 dB           │
//   └────────── back ────────────┘
// compact_row() is the same readings on one line; tones() and compact_tones() tell a console which
// columns are lit and in which zone, for colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/receiver/speakers.h"

namespace host {

class SpeakerMeter {
  public:
    static constexpr int WIDTH = 30;
    static constexpr int ROWS = 9;
    static constexpr double RMS_TIME_S = 0.050;
    static constexpr double PEAK_HOLD_S = 1.0;
    static constexpr double PEAK_FALL_DB_PER_S = 20;
    static constexpr double FLOOR_DB = -60;  // shown as "--"; the bars start here

    explicit SpeakerMeter(uint32_t rate_hz = 11025);

    // A new rate keeps the readings and only retimes the ballistics.
    void set_rate(uint32_t rate_hz);
    void reset();
    void add(const SpeakerFrame& frame) { add_one_by_one(&frame, 1); }
    // `count` frames in order.
    void add(const SpeakerFrame* frames, size_t count);

    // Current readings in dB (FLOOR_DB or below when silent).
    double rms_db(Speaker s) const;
    double peak_db(Speaker s) const;

    // The room diagram; the bottom border carries `label` (e.g. the decoder's mode) and the top one
    // `heading` (what is heard, e.g. "headphones") when given.
    std::vector<std::string> rows(const std::string& label = "", const std::string& heading = "") const;
    // The four feeds on one line of COMPACT_WIDTH columns, for a window with no room for the diagram:
    //   L ████▍···  -21  C ███████▌   -4  R ██▏···▏·  -35  S █████···  -18 dB
    std::string compact_row() const;
    static constexpr int COMPACT_WIDTH = 69;

    // Colour hints for rows() and compact_row(), one character a column: '.' plain, 'd' an unlit
    // cell of a bar, 'g', 'y', 'r' a lit cell (or the peak marker) in the green zone (up to
    // -22.5 dB), the yellow (up to -7.5 dB) or the red (the top cell).
    std::vector<std::string> tones() const;
    std::string compact_tones() const;

  private:
    uint32_t rate_hz_ = 0;
    double smoothing_ = 0;  // per-sample weight of the new square
    double peak_fall_ = 0;  // per-sample factor on the held mean square once the hold is over
    uint32_t hold_samples_ = 0;
    static constexpr size_t BLOCK_FRAMES = 32;
    double fall_after_[BLOCK_FRAMES + 1] = {};  // peak_fall_ to the power of 0..BLOCK_FRAMES
    void add_one_by_one(const SpeakerFrame* frames, size_t count);
    void add_block(const SpeakerFrame* frames);
    double mean_square_[SPEAKER_COUNT] = {};
    double peak_square_[SPEAKER_COUNT] = {};
    uint32_t hold_left_[SPEAKER_COUNT] = {};
};

}  // namespace host
