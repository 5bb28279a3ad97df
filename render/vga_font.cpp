/*
 * Parses the embedded font bytes at compile time and serves the resulting glyph table by
 * reference.
 */
#include "render/vga_font.h"

namespace render {

namespace {

constexpr unsigned char VGA_FONT_PSF[] = {
#include "render/vga_font_psf.inc"
};

constexpr PsfReading VGA_FONT_READING = read_psf_cp437(VGA_FONT_PSF, sizeof VGA_FONT_PSF);
static_assert(VGA_FONT_READING.error == nullptr,
              "the VGA font cannot be read as a complete code page 437 font (see render/README.md)");

constexpr Cp437Font VGA_FONT = VGA_FONT_READING.font;

}  // namespace

// The reference stays valid for the program's whole run.
const Cp437Font& vga_font() {
    return VGA_FONT;
}

}  // namespace render
