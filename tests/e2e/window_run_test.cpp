// The window console as a person uses it, under an X server of the test's own: the window opens,
// keys typed at it reach the program through SDL, the window shows the screen scaled by a whole
// number, and --screenshot holds the text where the video memory has it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/console/cp437.h"
#include "render/cp437.h"
#include "render/text_screen.h"
#include "render/window_picture.h"
#include "support/srnd_process.h"
#include "support/temp_files.h"
#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;

// A PNG's pixels as 0xRRGGBB.
struct Png {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Png read_png(const std::string& path) {
    Png png;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        png.width = cairo_image_surface_get_width(s);
        png.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                png.pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return png;
}

uint32_t rgb_of(render::Pixel p) {
    const render::Rgb c = render::rgb_of(p);
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// Whether a pixel source shows cell (row, col) as `expected` (a light grey on black cell) at
// `scale` from (x0, y0). The cursor's two lines may be lit as well: it blinks.
template <class PixelAt>
bool cell_shows(PixelAt pixel, int x0, int y0, int scale, int row, int col, uint8_t expected) {
    render::Image cell(render::CELL_WIDTH, render::CELL_HEIGHT);
    render::draw_cell(cell, 0, 0, expected, 0x07, {}, true);
    const render::CursorLines cursor = render::cursor_lines(0x0607);
    const uint32_t fg = rgb_of(render::VGA_COLOURS[7]);
    for (int y = 0; y < render::CELL_HEIGHT; ++y)
        for (int x = 0; x < render::CELL_WIDTH; ++x) {
            const int px = x0 + (col * render::CELL_WIDTH + x) * scale,
                      py = y0 + (row * render::CELL_HEIGHT + y) * scale;
            const uint32_t seen = pixel(px, py);
            if (seen == rgb_of(cell.at(x, y))) continue;
            if (y >= cursor.first && y <= cursor.last && seen == fg) continue;
            return false;
        }
    return true;
}

// The cells of `rows` (UTF-8, as srnd prints its last screen) that a pixel source does not show;
// a row's blanks to the right included.
template <class PixelAt>
int cells_not_shown(const std::vector<std::string>& rows, PixelAt pixel, int x0, int y0, int scale) {
    int wrong = 0;
    for (int row = 0; row < render::TEXT_ROWS; ++row) {
        std::vector<uint8_t> codes;
        if (size_t(row) < rows.size()) {
            const std::string& text = rows[size_t(row)];
            for (size_t i = 0; i < text.size();)
                codes.push_back(host::unicode_to_cp437(render::next_utf8(text, i)).value_or('?'));
        }
        codes.resize(render::TEXT_COLS, ' ');
        for (int col = 0; col < render::TEXT_COLS; ++col)
            if (!cell_shows(pixel, x0, y0, scale, row, col, codes[size_t(col)])) ++wrong;
    }
    return wrong;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

// The screen's area of two pictures of the window, cell by cell: the cells that differ (beyond the
// cursor's lines).
int screen_cells_differing(const Png& a, const Png& b) {
    int differ = 0;
    for (int row = 0; row < render::TEXT_ROWS; ++row)
        for (int col = 0; col < render::TEXT_COLS; ++col) {
            bool same = true;
            for (int y = 0; y < render::CELL_HEIGHT && same; ++y) {
                if (y == 13 || y == 14) continue;  // the cursor's
                for (int x = 0; x < render::CELL_WIDTH && same; ++x) {
                    const int px = col * render::CELL_WIDTH + x, py = row * render::CELL_HEIGHT + y;
                    same = a.at(px, py) == b.at(px, py);
                }
            }
            differ += !same;
        }
    return differ;
}

TEST(WindowRun, KeysTypedAtTheWindowReachTheProgramAndTheScreenshotShowsItsScreen) {
    if (!test::demo_program_present()) GTEST_SKIP() << "the demo program is not in this tree";
    test::Xvfb x;
    std::string why;
    if (!x.start(why)) GTEST_SKIP() << "no X server for the window: " << why;

    // What the same keys give in virtual time: the screen before ESC and at the end.
    const std::string before_esc = test::temp_path("before_esc.png"),
                      virtual_end = test::temp_path("virtual.png");
    const std::string script = test::write_temp_file(
        "script", "0.5 key Up\n0.7 key Right\n0.9 shot " + before_esc + "\n1.0 key Esc\n");
    const test::SrndRun expected =
        test::run_srnd_once({"--clock=virtual", "--console=text", "--script=" + script,
                             "--screenshot=" + virtual_end, "--", "-K"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    const Png before = read_png(before_esc), virtual_picture = read_png(virtual_end);
    ASSERT_EQ(before.width, render::WINDOW_PICTURE_WIDTH);
    ASSERT_EQ(before.height, render::WINDOW_PICTURE_HEIGHT);

    // The window: SDL's D-Bus connection (screen saver, input methods) is libdbus's to free.
    const std::string end_png = test::temp_path("window.png");
    const std::string out_path = test::temp_path("out"), err_path = test::temp_path("err");
    const std::string suppressions = test::write_temp_file("lsan.supp", "leak:libdbus-1.so\n");
    setenv("DISPLAY", x.name().c_str(), 1);
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
    test::Child srnd(test::start_srnd({"--console=window", "--clock=real", "--audio=none", "--joystick=none",
                                       "--timeout=60", "--screenshot=" + end_png, "--", "-K"},
                                      out_path, err_path));
    unsetenv("DISPLAY");
    unsetenv("LSAN_OPTIONS");
    ASSERT_TRUE(srnd.started());
    const Window window = x.find_window("srnd", 60s);
    ASSERT_TRUE(window) << "no window came within a minute: " << test::read_whole_file(err_path);
    XWindowAttributes attributes;
    XGetWindowAttributes(x.display(), window, &attributes);
    const render::Placement placement = render::place_picture(attributes.width, attributes.height);
    EXPECT_EQ(placement.scale, 2) << "a 1920x1080 screen holds the picture twice as large";

    x.type(window, XK_Up);
    x.type(window, XK_Right);
    // The window shows what the program wrote after the keys, pixel for pixel at its scale.
    int wrong = -1;
    for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
        Png shown;
        shown.width = attributes.width;
        shown.height = attributes.height;
        shown.pixels = x.grab(window, attributes.width, attributes.height);
        if (!shown.pixels.empty()) {
            Png screen;  // the window's picture at one pixel a pixel
            screen.width = render::WINDOW_PICTURE_WIDTH;
            screen.height = render::WINDOW_PICTURE_HEIGHT;
            for (int py = 0; py < screen.height; ++py)
                for (int px = 0; px < screen.width; ++px)
                    screen.pixels.push_back(shown.at(placement.x + 2 * px, placement.y + 2 * py));
            wrong = screen_cells_differing(screen, before);
            if (wrong == 0) break;
        }
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(wrong, 0) << "the window never showed the screen the keys make";
    x.type(window, XK_Escape);
    const test::ChildEnd end = srnd.wait_within(120);
    ASSERT_TRUE(end.in_time) << "still running two minutes after ESC (killed)";
    ASSERT_EQ(end.status, 0) << test::read_whole_file(err_path);

    // The screenshot: the screen where the video memory has it (srnd prints its last screen), and
    // the same as the same keys give in virtual time; the meter beside it.
    const Png picture = read_png(end_png);
    ASSERT_EQ(picture.width, render::WINDOW_PICTURE_WIDTH);
    const std::vector<std::string> rows = lines_of(test::read_whole_file(out_path));
    ASSERT_GE(rows.size(), 8u);
    bool status_shown = false;
    for (const std::string& r : rows) status_shown |= r.find("Joystick:   x=129 y=") != std::string::npos;
    EXPECT_TRUE(status_shown) << "Right moved the sound one step";
    EXPECT_EQ(cells_not_shown(
                  rows, [&](int px, int py) { return picture.at(px, py); }, 0, 0, 1),
              0);
    EXPECT_EQ(screen_cells_differing(picture, virtual_picture), 0);
    EXPECT_EQ(picture.at(render::SCREEN_WIDTH + 1, 1), 0x101018u) << "the meter's panel";
}

}  // namespace
