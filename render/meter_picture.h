// The speaker meter as a picture: a top view of the listener with the four speakers of the
// surround receiver (left, centre, right in front, surround behind), each lit by its level, the
// loudest marked by a frame and a line from the listener's head; each speaker's level as a bar
// with its peak and in dB; what is heard; the host's hints; and, where the area has room left,
// the levels of the last seconds as four lines. From plain numbers, with no window system.
//
//   heard: headphones
//        [L]      [C]      [R]          speakers lit green, yellow, red by level
//        ===-     =====    =--
//        -21      -4       -35
//                 (o)                   the listener, nose to the front
//                 [S]
//                 ====-
//                 -18
//   active decoder
//   ESC ends
//   Ctrl-] quits
//   L C R S  ~~~~~~~~~~~~~~~~~          the history, newest on the right
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/image.h"

namespace render {

constexpr int METER_SPEAKERS = 4;  // left, centre, right, surround: the receiver's order
constexpr double METER_FLOOR_DB = -60;
// The narrowest and lowest area the top view and its texts fit in.
constexpr int METER_MIN_WIDTH = 216, METER_MIN_HEIGHT = 240;

struct MeterLevels {
    std::array<double, METER_SPEAKERS> rms_db{-100, -100, -100, -100};
    std::array<double, METER_SPEAKERS> peak_db{-100, -100, -100, -100};
    bool operator==(const MeterLevels&) const = default;
};

// The speaker heard loudest, or -1 when every one is at the floor or below.
int loudest_speaker(const MeterLevels& levels);

// What a speaker's box, bar and number show of its levels; its part of the picture (the loudest's
// frame aside) changes exactly when this does. The box's brightness follows the level in the whole
// dB its number shows.
struct SpeakerLook {
    bool lit = false;  // above the floor
    int db = 0;        // the level shown, when lit
    int bar = 0;       // the bar's lit pixels
    int peak = -1;     // the peak's mark in the bar, in pixels from its left; -1: none
    bool dark_letter = false;
    bool operator==(const SpeakerLook&) const = default;
};
SpeakerLook speaker_look(const MeterLevels& levels, int speaker);
// The zone colour of a level: green up to -22.5 dB, yellow up to -7.5 dB, red above.
Pixel level_colour(double db);

// The levels of the last seconds, one entry each `interval`; the oldest go first when full.
class LevelHistory {
  public:
    explicit LevelHistory(size_t capacity) : entries_(capacity) {}
    void push(const MeterLevels& levels);
    size_t size() const { return count_; }
    size_t capacity() const { return entries_.size(); }
    // 0 is the oldest kept.
    const MeterLevels& at(size_t i) const { return entries_[(first_ + i) % entries_.size()]; }
    void clear() { first_ = count_ = 0, ++pushes_; }
    // Changes whenever the history does.
    uint64_t pushes() const { return pushes_; }

  private:
    std::vector<MeterLevels> entries_;
    size_t first_ = 0, count_ = 0;
    uint64_t pushes_ = 0;
};

struct MeterPicture {
    MeterLevels levels;
    std::string heard;               // "headphones", "speakers 4.0", "card"; empty: not said
    std::string decoder;             // "active decoder"; empty: not said
    std::vector<std::string> hints;  // UTF-8 lines, each cut to the width
    const LevelHistory* history = nullptr;
    bool operator==(const MeterPicture&) const = default;
};

// Where draw_meter puts its parts in `area`: each speaker's box, the listener's head, the chart of
// the history (empty when there is no room for it, or no history).
struct MeterLayout {
    std::array<Rect, METER_SPEAKERS> boxes;
    // All that a speaker's level draws: its box and frame, bar and dB; drawing again only there
    // (Image::clip) is enough when only its level changed.
    std::array<Rect, METER_SPEAKERS> groups;
    // What the line from the listener's head to each speaker covers when that one is the loudest.
    std::array<Rect, METER_SPEAKERS> lines;
    int head_x = 0, head_y = 0;
    Rect history;
};
MeterLayout meter_layout(Rect area, const MeterPicture& meter);

// The meter into `area` of `image` (its background included).
void draw_meter(Image& image, Rect area, const MeterPicture& meter);
// The same with its layout made already (meter_layout(area, meter)), for a part drawn again.
void draw_meter(Image& image, Rect area, const MeterPicture& meter, const MeterLayout& layout);

}  // namespace render
