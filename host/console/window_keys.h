// The window's keys as the terminal consoles map them (keys.h): the same BIOS keys and scan codes,
// Ctrl and a letter as its control code (Ctrl-C is 2E03h), Ctrl-\ and the keyboard's own Ctrl-Break
// (Ctrl and Pause) as Ctrl-Break, Ctrl-] to leave. Printable characters come as the window's text
// (the keyboard's own layout), the other keys from SDL's key codes.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <string_view>
#include <vector>

#include "host/console/keys.h"

namespace host {

// A key pressed, from its SDL key code and the modifier keys held; Kind::None for a key that
// gives text (it comes as text instead) or means nothing to the PC.
HostKey key_from_sdl(SDL_Keycode key, uint16_t modifiers);
// The keys of a piece of the window's text (UTF-8).
std::vector<HostKey> keys_from_text(std::string_view utf8);
// Alt-Enter: full screen, as emulators have it.
bool is_full_screen_toggle(SDL_Keycode key, uint16_t modifiers);

}  // namespace host
