#include "render/window_picture.h"

#include <algorithm>

namespace render {

std::vector<Rect> WindowPicture::paint(const TextScreen& screen, BlinkPhase phase,
                                       const MeterPicture& meter) {
    std::vector<Rect> changed = screen_.paint(image_, 0, 0, screen, phase);
    const uint64_t pushes = meter.history ? meter.history->pushes() : 0;
    if (!meter_known_ || !(meter == meter_) || pushes != history_pushes_) {
        const Rect panel{SCREEN_WIDTH, 0, METER_PANEL_WIDTH, WINDOW_PICTURE_HEIGHT};
        draw_meter(image_, panel, meter);
        meter_known_ = true;
        meter_ = meter;
        history_pushes_ = pushes;
        changed.push_back(panel);
    }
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
