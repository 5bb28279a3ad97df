// The PC's 80x25 colour text screen as a VGA shows it: 720x400 pixels, cells of 9x16 in the VGA
// font, the sixteen colours of its default palette, the attribute's blink bit, the blinking
// cursor in the shape the BIOS set. From the video memory's character and attribute bytes and the
// cursor, with no window system: the window, the web page and the PNG pictures draw with it.
//
// - A cell's ninth column is the background, except for the line characters C0h-DFh, which repeat
//   their eighth column so that boxes join (the VGA's line graphics mode, on in text modes).
// - Attribute bit 7 makes the character blink (it shows in its background colour half the time);
//   the background then has the low eight colours only. With blinking off it is the bright
//   background instead.
// - The cursor takes the foreground colour of its cell, on the scan lines of its shape. The BIOS
//   keeps the shape in the CGA's eight lines (06h-07h, the underline); a VGA stretches such a shape
//   over its sixteen (an underline on lines 13-14, a block on all). A start line above the end, or
//   bit 5 of the start, hides it.
// - Both blink with the VGA's frame counter at 70 frames a second: the cursor 8 frames on, 8 off;
//   blinking characters 16 on, 16 off.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/image.h"

namespace render {

constexpr int CELL_WIDTH = 9, CELL_HEIGHT = 16;
constexpr int TEXT_COLS = 80, TEXT_ROWS = 25;
constexpr int SCREEN_WIDTH = TEXT_COLS * CELL_WIDTH, SCREEN_HEIGHT = TEXT_ROWS * CELL_HEIGHT;

// The text mode's sixteen colours, as the VGA's default palette sets its DAC.
extern const std::array<Pixel, 16> VGA_COLOURS;

struct TextScreen {
    const uint8_t* cells = nullptr;  // TEXT_ROWS * TEXT_COLS pairs of character, attribute
    int cursor_row = 0, cursor_col = 0;
    uint16_t cursor_shape = 0x0607;  // start line in the high byte, end line in the low (BIOS 0040:0060)
    bool blink_attribute = true;     // bit 7 blinks (the BIOS default) rather than brightening
};

struct BlinkPhase {
    bool cursor_on = true;
    bool text_on = true;
    bool operator==(const BlinkPhase&) const = default;
};
constexpr int64_t VGA_FRAME_NS = 14'268'250;  // 70.086 Hz: 449 lines of 31.78 us
BlinkPhase blink_phase_at(int64_t time_ns);

// The scan lines the cursor covers in a 16-line cell; none when hidden.
struct CursorLines {
    int first = 0, last = -1;
    bool shown() const { return first <= last; }
};
CursorLines cursor_lines(uint16_t shape);

// One cell at pixel (x, y); `cursor` is drawn over it.
void draw_cell(Image& image, int x, int y, uint8_t character, uint8_t attribute, BlinkPhase phase,
               bool blink_attribute, CursorLines cursor = {});
// The whole screen with its top left at (x, y).
void draw_text_screen(Image& image, int x, int y, const TextScreen& screen, BlinkPhase phase);

// Draws the screen again where it changed since the last paint: a cell whose bytes changed, a
// blinking cell when the phase turns, the cursor's old and new cells. Returns each changed row's
// span of pixels (none when nothing changed).
class TextScreenPainter {
  public:
    std::vector<Rect> paint(Image& image, int x, int y, const TextScreen& screen, BlinkPhase phase);
    // The image was drawn over: the next paint draws everything.
    void forget() { known_ = false; }

  private:
    bool known_ = false;
    std::array<uint8_t, 2 * TEXT_ROWS * TEXT_COLS> drawn_{};
    BlinkPhase phase_;
    bool blink_attribute_ = true;
    int cursor_row_ = -1, cursor_col_ = -1;
    CursorLines cursor_;
};

}  // namespace render
