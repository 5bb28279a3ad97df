/*
 * Turns speaker levels and texts into a picture: four speakers round a listener's head, a line to
 * the loudest, wrapped text and, where there is room, a history chart. meter_layout fixes the
 * rectangles and draw_meter paints by them, so a layout has to come from the same area and meter
 * it is drawn with. Levels pass through speaker_look, which reduces them to whole pixels and whole
 * dB before draw_speaker uses them. Painting runs from back to front, and parts outside the
 * image's clip are skipped. LevelHistory is the ring of past levels behind the chart.
 */
#include "render/meter_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace render {

namespace {

const Pixel BACKGROUND = rgb(0x10, 0x10, 0x18);
const Pixel DIM = rgb(0x38, 0x38, 0x40);
const Pixel TEXT = rgb(0xAA, 0xAA, 0xAA);
const Pixel BRIGHT = rgb(0xFF, 0xFF, 0xFF);
const Pixel HEAD = rgb(0xC8, 0xA8, 0x88);
// The history's line of each speaker.
const Pixel SPEAKER_LINE[METER_SPEAKERS] = {rgb(0x55, 0xFF, 0xFF), rgb(0xFF, 0xFF, 0xFF),
                                            rgb(0xFF, 0x55, 0xFF), rgb(0xFF, 0xFF, 0x55)};
constexpr const char* LETTER[METER_SPEAKERS] = {"L", "C", "R", "S"};

constexpr int BOX_W = 28, BOX_H = 20, BAR_W = 48, BAR_H = 6;
constexpr int SIDE_DX = 72;   // the front speakers' distance from the middle
// The "heard" text fills rows 4 to 19 of the area, and the room's frame starts at row 22, two
// above this.
constexpr int ROOM_TOP = 24;  // below the "heard" line
// Keeps the head clear of its neighbours: the centre speaker's group ends 54 rows below the room's
// top, the nose starts at 72, the head ends at 103 and the surround's group starts at 122.
constexpr int HEAD_DY = 90, HEAD_R = 13;
constexpr int REAR_DY = 126;  // the surround speaker's box, below the room's top
// Has to hold the surround's group, which ends 176 rows below the room's top; the frame's last row
// is 179.
constexpr int ROOM_H = 182;
constexpr int LINE_THICKNESS = 2;  // the line to the loudest

// How far up its scale a level is, 0 at the floor to 1 at full scale.
double fraction(double db) {
    return std::clamp((db - METER_FLOOR_DB) / -METER_FLOOR_DB, 0.0, 1.0);
}

// Blends each colour channel on its own, with t from 0 (all a) to 1 (all b): 0x38 towards 0xFF at
// 0.25 is 56 + 199 * 0.25 = 105.75, so 106.
Pixel mixed(Pixel a, Pixel b, double t) {
    const Rgb x = rgb_of(a), y = rgb_of(b);
    auto m = [t](uint8_t p, uint8_t q) { return uint8_t(std::lround(p + (q - p) * t)); };
    return rgb(m(x.r, y.r), m(x.g, y.g), m(x.b, y.b));
}

int text_width(const std::string& cp437) {
    return 8 * int(cp437.size());
}

std::string db_text(const SpeakerLook& look) {
    if (!look.lit) return "--";
    char text[24];
    // to_chars writes no terminating zero, so the string is built from the range up to its end
    // pointer.
    char* end = std::to_chars(text, text + sizeof text, look.db).ptr;
    return std::string(text, end) + " dB";
}

struct Place {
    int x, y;  // the middle of the box's top edge
};

void draw_speaker(Image& image, Place p, int speaker, const MeterLevels& levels, bool loudest) {
    // An unlit speaker has db 0, which would give the red zone, but it never shows: the box stays
    // DIM and the bar is 0 wide.
    const SpeakerLook look = speaker_look(levels, speaker);
    // (The zone of the level in whole dB is the level's own: both turn at the half dB.)
    const Pixel zone = level_colour(look.db);
    const Rect box{p.x - BOX_W / 2, p.y, BOX_W, BOX_H};
    // Even the faintest lit box takes a quarter of its zone's colour, so it stands out from an
    // unlit one.
    const Pixel lit = look.lit ? mixed(DIM, zone, 0.25 + 0.75 * fraction(look.db)) : DIM;
    fill_rect(image, box, lit);
    // Three pixels out and two thick leaves a one-pixel gap between box and frame.
    if (loudest) frame_rect(image, {box.x - 3, box.y - 3, box.w + 6, box.h + 6}, BRIGHT, 2);
    draw_text(image, p.x - 4, p.y + 2, LETTER[speaker], look.dark_letter ? rgb(0, 0, 0) : BRIGHT);
    const Rect bar{p.x - BAR_W / 2, p.y + BOX_H + 5, BAR_W, BAR_H};
    fill_rect(image, bar, DIM);
    fill_rect(image, {bar.x, bar.y, look.bar, BAR_H}, zone);
    if (look.peak >= 0) fill_rect(image, {bar.x + look.peak, bar.y - 1, 1, BAR_H + 2}, BRIGHT);
    const std::string db = db_text(look);
    draw_text(image, p.x - text_width(db) / 2, bar.y + BAR_H + 3, db, TEXT);
}

void draw_listener(Image& image, int cx, int cy) {
    fill_circle(image, cx - HEAD_R, cy, 3, HEAD);  // ears
    fill_circle(image, cx + HEAD_R, cy, 3, HEAD);
    // Five rows 1, 3, 5, 7 and 9 wide, the last just above the head's top row.
    for (int k = 0; k < 5; ++k) fill_rect(image, {cx - k, cy - HEAD_R - 5 + k, 2 * k + 1, 1}, HEAD);  // nose
    fill_circle(image, cx, cy, HEAD_R, HEAD);
}

void draw_history(Image& image, Rect chart, const LevelHistory& history) {
    if (!image.clip.empty() && !intersect(image.clip, chart)) return;  // nothing of it inside the clip
    frame_rect(image, chart, DIM);
    const Rect inside{chart.x + 1, chart.y + 1, chart.w - 2, chart.h - 2};
    // A faint line each 20 dB.
    for (int db = -20; db > METER_FLOOR_DB; db -= 20) {
        const int y = inside.y + int(std::lround((1 - fraction(db)) * (inside.h - 1)));
        fill_rect(image, {inside.x, y, inside.w, 1}, rgb(0x20, 0x20, 0x28));
    }
    // One pixel column for each entry; when there are more entries than columns, only the newest
    // are shown.
    const size_t shown = std::min(history.size(), size_t(inside.w));
    const size_t first = history.size() - shown;
    auto y_of = [&](double db) { return inside.y + int(std::lround((1 - fraction(db)) * (inside.h - 1))); };
    // Runs backwards so that the first speaker's line is drawn last and lies on top where lines
    // cross.
    for (int s = METER_SPEAKERS - 1; s >= 0; --s)
        for (size_t i = 1; i < shown; ++i) {
            const double a = history.at(first + i - 1).rms_db[size_t(s)];
            const double b = history.at(first + i).rms_db[size_t(s)];
            // Silence draws nothing, but a segment with one end above the floor is kept, so rises
            // from the floor and falls to it show.
            if (a <= METER_FLOOR_DB && b <= METER_FLOOR_DB) continue;
            // Right-aligned: the last entry, i = shown - 1, lands on the chart's last inner
            // column, and a short history leaves the left side blank.
            const int x = inside.x + inside.w - int(shown) + int(i);
            draw_line(image, x - 1, y_of(a), x, y_of(b), SPEAKER_LINE[s]);
        }
    int x = inside.x + 2;
    for (int s = 0; s < METER_SPEAKERS; ++s)
        x += draw_text(image, x, inside.y + 1, LETTER[s], SPEAKER_LINE[s]) + 4;
}

}  // namespace

// Returns -1 when every speaker is at the floor. The strict comparison gives a tie to the lower
// index.
int loudest_speaker(const MeterLevels& levels) {
    int loudest = -1;
    for (int s = 0; s < METER_SPEAKERS; ++s)
        if (levels.rms_db[size_t(s)] > METER_FLOOR_DB &&
            (loudest < 0 || levels.rms_db[size_t(s)] > levels.rms_db[size_t(loudest)]))
            loudest = s;
    return loudest;
}

SpeakerLook speaker_look(const MeterLevels& levels, int speaker) {
    const double rms = levels.rms_db[size_t(speaker)], peak = levels.peak_db[size_t(speaker)];
    const double f = fraction(rms);
    SpeakerLook look;
    look.lit = rms > METER_FLOOR_DB;
    look.db = look.lit ? int(std::lround(rms)) : 0;
    look.bar = int(std::lround(f * BAR_W));
    // A peak is marked only when it is above the RMS level. The clamp and the - 1 turn a length of
    // 1 to 48 into a column of 0 to 47, so a full-scale peak stays on the bar's last pixel.
    if (peak > rms && peak > METER_FLOOR_DB)
        look.peak = std::clamp(int(std::lround(fraction(peak) * BAR_W)), 1, BAR_W) - 1;
    look.dark_letter = f > 0.5;
    return look;
}

// The strict limits match lround, which rounds halves away from zero: -7.5 becomes -8, and both
// are yellow.
Pixel level_colour(double db) {
    if (db > -7.5) return rgb(0xFF, 0x55, 0x55);
    if (db > -22.5) return rgb(0xFF, 0xFF, 0x55);
    return rgb(0x55, 0xFF, 0x55);
}

void LevelHistory::push(const MeterLevels& levels) {
    // An empty ring would make the modulo below divide by zero; such a push is not counted either.
    if (entries_.empty()) return;
    ++pushes_;
    if (count_ < entries_.size()) {
        entries_[(first_ + count_++) % entries_.size()] = levels;
    } else {
        // When full, the oldest entry is overwritten and the next becomes the oldest: with three
        // entries and first_ at 0, the new one goes to slot 0 and first_ becomes 1.
        entries_[first_] = levels;
        first_ = (first_ + 1) % entries_.size();
    }
}

namespace {

// `utf8` as code page 437 in lines of at most `columns`, broken at blanks where it can be.
void wrap_into(std::vector<std::string>& lines, const std::string& utf8, size_t columns) {
    // Converted before measuring, so that one byte is one column.
    std::string text = cp437_from_utf8(utf8);
    while (columns > 0 && text.size() > columns) {
        // The search includes position `columns` itself, so a line may fill the width exactly: "ab
        // cd ef" at 5 columns gives "ab cd" and "ef".
        size_t cut = text.rfind(' ', columns);
        // With no blank to break at, or only a leading one, the word is cut hard; a cut of 0 would
        // add an empty line.
        if (cut == std::string::npos || cut == 0) cut = columns;
        lines.push_back(text.substr(0, cut));
        text.erase(0, text[cut] == ' ' ? cut + 1 : cut);
    }
    if (!text.empty()) lines.push_back(text);
}

// The rows of text under the room: the decoder, then the hints, each wrapped to `columns`.
std::vector<std::string> text_lines(const MeterPicture& meter, size_t columns) {
    std::vector<std::string> lines;
    if (!meter.decoder.empty()) wrap_into(lines, meter.decoder, columns);
    for (const std::string& hint : meter.hints) wrap_into(lines, hint, columns);
    return lines;
}

size_t columns_of(Rect area) {
    // Four pixels of margin on each side; the max stops a narrow area from wrapping to a huge
    // size_t.
    return size_t(std::max(0, (area.w - 8) / 8));
}

constexpr int HISTORY_MIN_H = 40;

}  // namespace

MeterLayout meter_layout(Rect area, const MeterPicture& meter) {
    MeterLayout layout;
    const int cx = area.x + area.w / 2, top = area.y + ROOM_TOP;
    const Place places[METER_SPEAKERS] = {
        {cx - SIDE_DX, top + 8}, {cx, top + 4}, {cx + SIDE_DX, top + 8}, {cx, top + REAR_DY}};
    for (int s = 0; s < METER_SPEAKERS; ++s) {
        layout.boxes[size_t(s)] = {places[s].x - BOX_W / 2, places[s].y, BOX_W, BOX_H};
        // From the frame 3 pixels out above the box to the foot of the dB line below the bar.
        layout.groups[size_t(s)] = {places[s].x - BAR_W / 2 - 1, places[s].y - 4, BAR_W + 2,
                                    4 + BOX_H + 5 + BAR_H + 3 + 16};
    }
    layout.head_x = cx;
    layout.head_y = top + HEAD_DY;
    for (int s = 0; s < METER_SPEAKERS; ++s) {
        // (From the head to the middle of the box; draw_line's square pen starts where the line is.)
        const int x = places[s].x, y = places[s].y + BOX_H / 2;
        // The left speaker's line spans 72 pixels each way, so its rectangle is 74 by 74.
        layout.lines[size_t(s)] = {std::min(cx, x), std::min(layout.head_y, y),
                                   std::abs(x - cx) + LINE_THICKNESS,
                                   std::abs(y - layout.head_y) + LINE_THICKNESS};
    }
    const int bottom = area.y + area.h;
    const int lines = int(text_lines(meter, columns_of(area)).size());
    const int y = std::min(top + ROOM_H + 2 + 16 * lines, bottom);
    // The chart needs 40 rows after a gap of 4 above and 2 below; otherwise its rectangle stays
    // empty and draw_meter leaves it out.
    if (meter.history && bottom - y - 6 >= HISTORY_MIN_H)
        layout.history = {area.x + 4, y + 4, area.w - 8, bottom - y - 6};
    return layout;
}

void draw_meter(Image& image, Rect area, const MeterPicture& meter) {
    draw_meter(image, area, meter, meter_layout(area, meter));
}

// `meter.history` must not be null when the layout has a history rectangle, since it is
// dereferenced without another check.
void draw_meter(Image& image, Rect area, const MeterPicture& meter, const MeterLayout& layout) {
    fill_rect(image, area, BACKGROUND);
    const int top = area.y + ROOM_TOP;
    const int columns = std::max(0, (area.w - 8) / 8);
    // What lies outside the clip is not made at all (its texts neither): the window draws a
    // speaker's part again at every frame.
    const Rect& clip = image.clip;
    auto shown = [&](Rect r) { return clip.empty() || intersect(clip, r); };
    if (!meter.heard.empty() && shown({area.x, area.y + 4, area.w, 16})) {
        std::string text = cp437_from_utf8("heard: " + meter.heard);
        if (int(text.size()) > columns) text.resize(size_t(columns));
        draw_text(image, area.x + 4, area.y + 4, text, TEXT);
    }
    frame_rect(image, {area.x + 4, top - 2, area.w - 8, ROOM_H}, DIM);

    auto place_of = [&](int s) {
        const Rect& box = layout.boxes[size_t(s)];
        return Place{box.x + box.w / 2, box.y};
    };
    const int loudest = loudest_speaker(meter.levels);
    if (loudest >= 0) {
        const Place p = place_of(loudest);
        // Drawn before the listener and the speakers, which then cover its two ends.
        draw_line(image, layout.head_x, layout.head_y, p.x, p.y + BOX_H / 2,
                  level_colour(meter.levels.rms_db[size_t(loudest)]), LINE_THICKNESS);
    }
    draw_listener(image, layout.head_x, layout.head_y);
    for (int s = 0; s < METER_SPEAKERS; ++s)
        if (shown(layout.groups[size_t(s)])) draw_speaker(image, place_of(s), s, meter.levels, s == loudest);

    int y = top + ROOM_H + 2;
    const int bottom = area.y + area.h;
    if (shown({area.x, y, area.w, bottom - y})) {
        const std::vector<std::string> lines = text_lines(meter, columns_of(area));
        std::vector<std::string> decoder_lines;
        // Wrapped again only to count the decoder's rows, which text_lines puts first; they are
        // drawn in TEXT, the hints in BRIGHT.
        if (!meter.decoder.empty()) wrap_into(decoder_lines, meter.decoder, columns_of(area));
        for (size_t i = 0; i < lines.size() && y + 16 <= bottom; ++i, y += 16)
            draw_text(image, area.x + 4, y, lines[i], i < decoder_lines.size() ? TEXT : BRIGHT);
    }
    if (!layout.history.empty()) draw_history(image, layout.history, *meter.history);
}

}  // namespace render
