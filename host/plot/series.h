// What a run's picture shows, collected while the run goes on: plain data, so that tests look at the
// series behind the picture rather than at its pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/scheduler.h"
#include "host/receiver/speakers.h"
#include "host/receiver/surround_decoder.h"

namespace host {

// The receiver's four feeds over one short stretch of the card's output.
struct LevelWindow {
    emu::TimeNs start_ns = 0;  // machine time of the window's first frame
    emu::TimeNs length_ns = 0;
    std::array<double, SPEAKER_COUNT> mean_square{};  // of each feed over the window; full scale 1.0
};

// One call of the driver's mixer-level entry, as the trace shows it (BX, CX, DX).
struct MixerCall {
    emu::TimeNs at_ns = 0;
    uint16_t level = 0;
    uint16_t path_word = 0;  // bit 6 set: "PLAY ONLY"; clear: "PLAY and RECORD"
    uint16_t input = 0;
};

// A key pressed or a joystick moved, by the script or by the person at the terminal.
struct InputMark {
    enum class Kind { Key, Joystick };
    Kind kind = Kind::Key;
    emu::TimeNs at_ns = 0;
    std::string
        label;  // the key's script name ("Up", "5"); the stick's counts ("8 400", "8 400 sw1") or "out"
};

struct RunSeries {
    std::string sample;    // the file the program opened through DOS; empty if none
    uint32_t rate_hz = 0;  // the card's output rate (the first one; 0 if it played nothing)
    DecoderMode decoder = DecoderMode::Active;
    std::vector<LevelWindow> levels;  // in time order, without overlaps
    std::vector<MixerCall> mixer_calls;
    std::vector<InputMark> marks;
    emu::TimeNs end_ns = 0;  // machine time at the end of the run
};

inline double seconds(emu::TimeNs t) {
    return double(t) / double(emu::NS_PER_SECOND);
}

// The picture's floor: the meter's, 60 dB below full scale.
constexpr double PLOT_FLOOR_DB = -60;
// A window's level of one feed in dB relative to full scale, no lower than PLOT_FLOOR_DB.
double level_db(const LevelWindow& w, Speaker s);

}  // namespace host
