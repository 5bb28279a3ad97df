#include "host/message_text.h"

#include <cstdint>
#include <cstdio>

namespace host {

namespace {

void hex_byte(std::string& out, uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    out += text;
}

// The length of the valid UTF-8 sequence at the start of `s` and the character it encodes, or 0.
size_t utf8_character(std::string_view s, char32_t& c) {
    const auto b0 = uint8_t(s[0]);
    const size_t n = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (n == 0 || s.size() < n) return 0;
    c = b0 & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        const auto b = uint8_t(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        c = c << 6 | (b & 0x3F);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are not characters.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    return n;
}

// Characters that act on the terminal or on the order in which the line is shown.
bool hidden_control(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x2028 || c == 0x2029 || c == 0x200E || c == 0x200F || c == 0x061C;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = uint8_t(text[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += char(byte);
            ++at;
            continue;
        }
        const char* named = byte == '\t' ? "\\t" : byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : nullptr;
        if (named) {
            out += named;
            ++at;
            continue;
        }
        char32_t c = 0;
        const size_t n = byte >= 0x80 ? utf8_character(text.substr(at), c) : 0;
        if (n == 0) {
            hex_byte(out, byte);
            ++at;
        } else if (hidden_control(c)) {
            char code[12];
            std::snprintf(code, sizeof code, "\\u%04X", unsigned(c));
            out += code;
            at += n;
        } else {
            out.append(text.substr(at, n));
            at += n;
        }
    }
    return out;
}

void print_message(const std::string& message, std::FILE* to) {
    std::fprintf(to, "srnd: %s\n", printable(message).c_str());
}

}  // namespace host
