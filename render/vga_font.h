// The VGA's 8x16 text font, from Debian's console fonts (console-data's default8x16, the PC's own
// ROM font with a Unicode map), read when srnd is built: the file's bytes are built in
// (embed_font.cmake) and the compiler reads them into the code page 437 table, so a font that
// lacks a glyph stops the build.
#pragma once

#include "render/psf_font.h"

namespace render {

const Cp437Font& vga_font();

}  // namespace render
