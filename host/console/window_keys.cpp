/*
 * Turns SDL's key codes and the window's text into HostKeys. key_from_sdl takes control
 * combinations, editing keys and function keys, and returns an empty HostKey for the rest;
 * keys_from_text takes the printable characters. No state is kept between calls.
 */
#include "host/console/window_keys.h"

#include "render/cp437.h"

namespace host {

namespace {

// Left and right keys have a bit each, so test for nonzero, not for equality.
constexpr uint16_t CTRL = KMOD_LCTRL | KMOD_RCTRL;
constexpr uint16_t ALT = KMOD_LALT | KMOD_RALT;

HostKey press(uint16_t bios_key) {
    return {HostKey::Kind::Press, emu::Keystroke{bios_key}};
}

}  // namespace

HostKey key_from_sdl(SDL_Keycode key, uint16_t modifiers) {
    const bool ctrl = modifiers & CTRL;
    if (ctrl) {
        // SDL's letter codes are lowercase ASCII: Ctrl-C is 99 - 97 + 1 = 3.
        if (key >= SDLK_a && key <= SDLK_z) return host_key_from_char(char32_t(key - SDLK_a + 1));
        if (key == SDLK_RIGHTBRACKET) return host_key_from_char(QUIT_CHAR);
        if (key == SDLK_BACKSLASH || key == SDLK_PAUSE || key == SDLK_CANCEL)
            return {HostKey::Kind::Press, CTRL_BREAK};
    }
    // Ctrl with other keys lands here too, so Ctrl-Left gives plain LEFT.
    switch (key) {
        case SDLK_ESCAPE:
            return press(bios_key::ESC);
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return press(bios_key::ENTER);
        case SDLK_TAB:
            return press(bios_key::TAB);
        case SDLK_BACKSPACE:
            return press(bios_key::BACKSPACE);
        case SDLK_UP:
            return press(bios_key::UP);
        case SDLK_DOWN:
            return press(bios_key::DOWN);
        case SDLK_LEFT:
            return press(bios_key::LEFT);
        case SDLK_RIGHT:
            return press(bios_key::RIGHT);
        case SDLK_HOME:
            return press(bios_key::HOME);
        case SDLK_END:
            return press(bios_key::END);
        case SDLK_PAGEUP:
            return press(bios_key::PGUP);
        case SDLK_PAGEDOWN:
            return press(bios_key::PGDN);
        case SDLK_INSERT:
            return press(bios_key::INS);
        case SDLK_DELETE:
            return press(bios_key::DEL);
        default:
            break;
    }
    // F1 to F12 have consecutive codes: F1 gives 1, F12 gives 12.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return {HostKey::Kind::Press, function_key(int(key - SDLK_F1) + 1)};
    return {};
}

std::vector<HostKey> keys_from_text(std::string_view utf8) {
    std::vector<HostKey> keys;
    // next_utf8 moves i past the character it reads, so the loop has no step of its own.
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = render::next_utf8(utf8, i);
        // Text is printable; control codes come as keys.
        if (c < 0x20 || c == 0x7F) continue;
        const HostKey key = host_key_from_char(c);
        if (key.kind == HostKey::Kind::Press) keys.push_back(key);
    }
    return keys;
}

bool is_full_screen_toggle(SDL_Keycode key, uint16_t modifiers) {
    // Ask this before key_from_sdl, which ignores Alt and would give ENTER.
    return (modifiers & ALT) && (key == SDLK_RETURN || key == SDLK_KP_ENTER);
}

}  // namespace host
