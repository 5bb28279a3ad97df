// Code page 437, the PC's character set, as Unicode: the glyphs the text screen shows for every one
// of the 256 codes, the control codes included (01h is a smiling face, 1Bh a left arrow). Code 00h
// shows as a blank, as it does on the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

char32_t cp437_to_unicode(uint8_t code);
// The code whose glyph is `c`, if code page 437 has one (a blank is 20h, not 00h).
std::optional<uint8_t> unicode_to_cp437(char32_t c);

void append_utf8(std::string& out, char32_t c);
std::string cp437_glyph_utf8(uint8_t code);

}  // namespace host
