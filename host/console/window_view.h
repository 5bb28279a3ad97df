// What the window shows of a run, painted into a render::WindowPicture: the machine's text screen
// (its video memory, cursor and cursor shape, blinking by machine time, so a picture taken in
// virtual time is the same at every run) and the meter with the host's hints. The window console
// draws it; --screenshot and the script's "shot" write it as a PNG without any window.
#pragma once

#include <cstdio>
#include <string>

#include "emu/machine.h"
#include "host/console/console.h"
#include "render/window_picture.h"

namespace host {

render::TextScreen text_screen_of(emu::Machine& m);
// The meter with the host line's parts as its hints (`status` may be refined by the caller).
render::MeterPicture meter_picture_of(emu::Machine& m, const RunView& view, const HostLineState& status);

// The picture as a PNG file (through cairo, loaded when first needed); false with why.
bool write_picture_png(const render::Image& image, std::FILE* out, std::string& error);

}  // namespace host
