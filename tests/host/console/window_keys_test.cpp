/*
 * Checks how SDL key codes and typed UTF-8 text become host keys, and how the picture is placed in
 * a window and a pixel is turned back into a character cell. Keys that type a character give None
 * from key_from_sdl and are made by keys_from_text instead, so one key press does not count twice.
 */
#include "host/console/window_keys.h"

#include <gtest/gtest.h>

#include "render/window_picture.h"

namespace {

using host::HostKey;

TEST(WindowKeys, KeysAsTheTerminalConsolesMapThem) {
    struct Case {
        SDL_Keycode key;
        uint16_t modifiers;
        HostKey::Kind kind;
        uint16_t bios_key;
        bool ctrl_break;
    };
    using K = HostKey::Kind;
    const Case cases[] = {
        {SDLK_ESCAPE, 0, K::Press, 0x011B, false},
        {SDLK_RETURN, 0, K::Press, 0x1C0D, false},
        {SDLK_KP_ENTER, 0, K::Press, 0x1C0D, false},
        {SDLK_BACKSPACE, 0, K::Press, 0x0E08, false},
        {SDLK_TAB, 0, K::Press, 0x0F09, false},
        {SDLK_UP, 0, K::Press, 0x4800, false},
        {SDLK_LEFT, 0, K::Press, 0x4B00, false},
        {SDLK_RIGHT, 0, K::Press, 0x4D00, false},
        {SDLK_DOWN, 0, K::Press, 0x5000, false},
        {SDLK_HOME, 0, K::Press, 0x4700, false},
        {SDLK_PAGEDOWN, 0, K::Press, 0x5100, false},
        {SDLK_DELETE, 0, K::Press, 0x5300, false},
        {SDLK_F1, 0, K::Press, 0x3B00, false},
        {SDLK_F10, 0, K::Press, 0x4400, false},
        {SDLK_F12, 0, K::Press, 0x8600, false},
        // Ctrl and a letter: its control code on its key; the console break two ways; the way out.
        {SDLK_c, KMOD_LCTRL, K::Press, 0x2E03, false},
        {SDLK_a, KMOD_RCTRL, K::Press, 0x1E01, false},
        {SDLK_PAUSE, KMOD_LCTRL, K::Press, 0, true},
        {SDLK_BACKSLASH, KMOD_LCTRL, K::Press, 0, true},
        {SDLK_RIGHTBRACKET, KMOD_LCTRL, K::Quit, 0, false},
        // Printable keys come as text, not here.
        {SDLK_a, 0, K::None, 0, false},
        {SDLK_1, KMOD_LSHIFT, K::None, 0, false},
        {SDLK_SPACE, 0, K::None, 0, false},
        {SDLK_LSHIFT, KMOD_LSHIFT, K::None, 0, false},
    };
    for (const Case& c : cases) {
        const HostKey k = host::key_from_sdl(c.key, c.modifiers);
        EXPECT_EQ(k.kind, c.kind) << "key " << c.key;
        // For None and Quit only the kind is compared; the last two columns of their rows are not
        // looked at.
        if (k.kind != K::Press) continue;
        EXPECT_EQ(k.key.bios_key, c.bios_key) << "key " << c.key;
        EXPECT_EQ(k.key.ctrl_break, c.ctrl_break) << "key " << c.key;
    }
    EXPECT_TRUE(host::is_full_screen_toggle(SDLK_RETURN, KMOD_LALT));
    EXPECT_FALSE(host::is_full_screen_toggle(SDLK_RETURN, 0));
    EXPECT_EQ(host::key_from_sdl(SDLK_RETURN, KMOD_LALT).kind, K::Press)
        << "(the window takes Alt-Enter first)";
}

TEST(WindowKeys, TextAsTheKeysThatTypeIt) {
    const std::vector<HostKey> keys = host::keys_from_text("aZ 7\xC3\xA9\xE2\x82\xAC");  // a Z space 7 é €
    ASSERT_EQ(keys.size(), 5u) << "the euro sign is not in code page 437";
    // Scan code high, character low: Z has the scan code of its key (2C) with 5A for the capital,
    // while é has no key of its own here and gets scan code 0 with its code page 437 byte, 82. The
    // size is asserted first because the loop indexes this array by the keys returned.
    const uint16_t expected[] = {0x1E61, 0x2C5A, 0x3920, 0x0837, 0x0082};
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].key.bios_key, expected[i]) << i;
}

TEST(WindowPlacement, TheLargestWholeScaleCentred) {
    struct Case {
        int width, height;
        render::Placement placement;
    };
    // The picture is 936 by 400 at scale 1, and the offsets are half of what is left over: 1920 -
    // 1872 = 48 gives 24, and 1080 - 800 = 280 gives 140. A width of 1871 is one pixel short of
    // scale 2, so it falls back to 1. The scale does not go below 1, which makes the offsets
    // negative in a small window.
    const Case cases[] = {
        {936, 400, {1, 0, 0}},      {1000, 500, {1, 32, 50}},    {1872, 800, {2, 0, 0}},
        {1920, 1080, {2, 24, 140}}, {1871, 1080, {1, 467, 340}}, {3840, 2160, {4, 48, 280}},
        {500, 300, {1, -218, -50}},  // smaller than the picture: its middle shows
    };
    for (const Case& c : cases) EXPECT_EQ(render::place_picture(c.width, c.height), c.placement) << c.width;
    const render::Placement two{2, 24, 140};
    struct Point {
        int x, y;
        render::Cell cell;
    };
    // At scale 2 a cell is 18 by 32 pixels, so 17 and 31 past the corner are still in the first
    // cell. Cells are not clamped: column 80 comes back as it is, and one pixel left of or above
    // the picture gives -1, where a division that truncates toward zero would give 0.
    const Point points[] = {{24, 140, {0, 0}},           {24 + 17, 140 + 31, {0, 0}},
                            {24 + 18, 140 + 32, {1, 1}}, {24 + 1439, 140 + 799, {79, 24}},
                            {24 + 1440, 140, {80, 0}},   {23, 139, {-1, -1}}};
    for (const Point& p : points) EXPECT_EQ(render::cell_at(two, p.x, p.y), p.cell) << p.x << "," << p.y;
}

}  // namespace
