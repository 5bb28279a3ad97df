// The picture of a run, laid out from its series:
//   the title: sample, rate, decoder mode, mixer source(s);
//   the receiver's four feeds in dB over machine time (-60 dB to 0 dB);
//   the two levels the program set on its source, and its right input's path as a step line;
//   the keys and joystick moves on the time axis.
// Stretches with the right input on the play-and-record path are shaded across the picture.
#pragma once

#include <string>
#include <vector>

#include "host/plot/drawing.h"
#include "host/plot/series.h"

namespace host {

// `s` with every byte that is not part of printable UTF-8 as "?": any file name makes a well-formed
// picture and a one-line record.
std::string printable_utf8(const std::string& s);

// "samples/voice.raw · 11048 Hz · active decoder · mixer source 5 Tonalux PCM"
std::string plot_title(const RunSeries& series);

// Presses of one key in a row (the script's "key Right 64", a held key): one mark on the time axis.
struct MarkGroup {
    InputMark::Kind kind = InputMark::Kind::Key;
    emu::TimeNs first_ns = 0, last_ns = 0;
    std::string label;
    int count = 0;
};
// Marks of the same kind and label no more than MARK_RUN_GAP_NS apart are one group.
constexpr emu::TimeNs MARK_RUN_GAP_NS = 60'000'000;
std::vector<MarkGroup> group_marks(const std::vector<InputMark>& marks);

// The four feeds are drawn as lines this wide, and no other line is: a polyline for each feed and
// each stretch of sound.
constexpr double FEED_LINE_WIDTH = 1.8;

Drawing plot_drawing(const RunSeries& series);

}  // namespace host
