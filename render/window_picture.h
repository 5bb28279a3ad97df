// What the window shows, as one picture: the 720x400 text screen on the left and the speaker meter
// beside it, 216 pixels wide; and how that picture is scaled by a whole number into a window of any
// size, centred on black. The same picture is the --screenshot and the script's "shot", so what they
// hold is what the window showed (at one pixel a pixel).
#pragma once

#include <vector>

#include "render/image.h"
#include "render/meter_picture.h"
#include "render/text_screen.h"

namespace render {

constexpr int METER_PANEL_WIDTH = METER_MIN_WIDTH;
constexpr int WINDOW_PICTURE_WIDTH = SCREEN_WIDTH + METER_PANEL_WIDTH;
constexpr int WINDOW_PICTURE_HEIGHT = SCREEN_HEIGHT;

// Draws again what changed: the screen's cells as TextScreenPainter finds them, and of the meter
// panel, drawn again whenever what it shows changed (its levels, texts or history), the pixels
// that came out different. Returns the changed rectangles.
class WindowPicture {
  public:
    WindowPicture() : image_(WINDOW_PICTURE_WIDTH, WINDOW_PICTURE_HEIGHT) {}
    std::vector<Rect> paint(const TextScreen& screen, BlinkPhase phase, const MeterPicture& meter);
    const Image& image() const { return image_; }
    void forget();

  private:
    Image image_;
    Image panel_;  // the meter as last drawn apart, to find what changed
    TextScreenPainter screen_;
    bool meter_known_ = false;
    MeterPicture meter_;
    uint64_t history_pushes_ = 0;
};

// Where the picture goes in a window of `width` x `height` pixels: the largest whole scale at which
// it fits (at least 1), and the top left corner that centres it.
struct Placement {
    int scale = 1, x = 0, y = 0;
    bool operator==(const Placement&) const = default;
};
Placement place_picture(int width, int height);
// The text screen's cell under the window's pixel (x, y), columns and rows beyond the screen
// included (a pointer over the meter is at column 80 or more).
struct Cell {
    int col = 0, row = 0;
    bool operator==(const Cell&) const = default;
};
Cell cell_at(const Placement& placement, int x, int y);

}  // namespace render
