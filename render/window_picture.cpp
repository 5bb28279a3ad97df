#include "render/window_picture.h"

#include <algorithm>

namespace render {

namespace {

// The rectangles of `part` of `panel` (at `x` in `image`) whose pixels differ from the image's:
// each run of rows that differ, as wide as their differences. The differing pixels are copied over.
void take_changes(Image& image, int x, const Image& panel, Rect part, std::vector<Rect>& changed) {
    Rect band;
    auto close_band = [&] {
        if (!band.empty()) changed.push_back(band);
        band = {};
    };
    for (int y = part.y; y < part.y + part.h; ++y) {
        const Pixel* in = panel.row(y) + part.x;
        Pixel* out = image.row(y) + x + part.x;
        // Most rows are as they were: one comparison of the row, which the library does wide.
        if (std::equal(in, in + part.w, out)) {
            close_band();
            continue;
        }
        int first = 0, last = part.w - 1;
        while (in[first] == out[first]) ++first;
        while (in[last] == out[last]) --last;
        std::copy(in + first, in + last + 1, out + first);
        band = united(band, {x + part.x + first, y, last - first + 1, 1});
    }
    close_band();
}

bool same_texts(const MeterPicture& a, const MeterPicture& b) {
    return a.heard == b.heard && a.decoder == b.decoder && a.hints == b.hints &&
           (a.history == nullptr) == (b.history == nullptr);
}

}  // namespace

std::vector<Rect> WindowPicture::paint(const TextScreen& screen, BlinkPhase phase,
                                       const MeterPicture& meter) {
    std::vector<Rect> changed = screen_.paint(image_, 0, 0, screen, phase);
    const uint64_t pushes = meter.history ? meter.history->pushes() : 0;
    const Rect panel{0, 0, METER_PANEL_WIDTH, WINDOW_PICTURE_HEIGHT};
    if (panel_.width == 0) panel_ = Image(METER_PANEL_WIDTH, WINDOW_PICTURE_HEIGHT);
    if (!meter_known_) {
        draw_meter(panel_, panel, meter);
        for (int y = 0; y < panel_.height; ++y)
            std::copy_n(panel_.row(y), panel_.width, image_.row(y) + SCREEN_WIDTH);
        changed.push_back({SCREEN_WIDTH, 0, METER_PANEL_WIDTH, WINDOW_PICTURE_HEIGHT});
    } else if (!same_texts(meter, meter_)) {
        // Drawn whole apart and compared: only what came out different is sent.
        draw_meter(panel_, panel, meter);
        take_changes(image_, SCREEN_WIDTH, panel_, panel, changed);
    } else {
        // The same texts: only the speakers whose levels moved, the history when it grew and, when
        // another speaker is the loudest, the lines to the one before and the one now (with their
        // frames), or the line alone when its colour changed, are drawn again, each within its own
        // part.
        const MeterLayout layout = meter_layout(panel, meter);
        std::vector<Rect> parts;
        // (A level that moved by less than its bar's pixel and its whole dB looks the same.)
        for (int s = 0; s < METER_SPEAKERS; ++s)
            if (speaker_look(meter.levels, s) != speaker_look(meter_.levels, s))
                parts.push_back(layout.groups[size_t(s)]);
        const int loudest = loudest_speaker(meter.levels), loudest_before = loudest_speaker(meter_.levels);
        if (loudest != loudest_before) {
            for (const int s : {loudest, loudest_before})
                if (s >= 0) parts.insert(parts.end(), {layout.groups[size_t(s)], layout.lines[size_t(s)]});
        } else if (loudest >= 0 && level_colour(meter.levels.rms_db[size_t(loudest)]) !=
                                       level_colour(meter_.levels.rms_db[size_t(loudest)])) {
            parts.push_back(layout.lines[size_t(loudest)]);
        }
        if (pushes != history_pushes_ && !layout.history.empty()) parts.push_back(layout.history);
        for (const Rect& part : parts) {
            panel_.clip = part;
            draw_meter(panel_, panel, meter, layout);
            panel_.clip = {};
            take_changes(image_, SCREEN_WIDTH, panel_, part, changed);
        }
    }
    meter_known_ = true;
    meter_ = meter;
    history_pushes_ = pushes;
    return changed;
}

void WindowPicture::forget() {
    screen_.forget();
    meter_known_ = false;
}

Placement place_picture(int width, int height) {
    const int scale = std::max(1, std::min(width / WINDOW_PICTURE_WIDTH, height / WINDOW_PICTURE_HEIGHT));
    return {scale, (width - scale * WINDOW_PICTURE_WIDTH) / 2, (height - scale * WINDOW_PICTURE_HEIGHT) / 2};
}

Cell cell_at(const Placement& placement, int x, int y) {
    auto floor_div = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const int px = floor_div(x - placement.x, placement.scale),
              py = floor_div(y - placement.y, placement.scale);
    return {floor_div(px, CELL_WIDTH), floor_div(py, CELL_HEIGHT)};
}

}  // namespace render
