#include "host/console/host_line.h"

#include <vector>

namespace host {

namespace {

constexpr const char* SEPARATOR = " · ";

// Columns of UTF-8 text: one per code point.
int columns(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The first `width` columns of `s`, blanks added up to `width`.
std::string fitted(const std::string& s, int width) {
    std::string out;
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80 && n++ == width) break;
        out += s[i];
    }
    if (n > width) n = width;
    return out + std::string(size_t(width - std::min(n, width)), ' ');
}

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!s.empty()) s += SEPARATOR;
        s += p;
    }
    return s;
}

}  // namespace

std::string way_on(const HostLineState& s) {
    if (!s.keys_read) return "keys come from the script only";
    switch (s.activity) {
        case Activity::Calibrating:
            if (!s.joystick_live) return "no joystick: ESC skips, or run with -K or --joystick=mouse";
            return "move the stick, then a fire button · ESC skips";
        case Activity::Playing:
            if (s.break_just_typed) return "Ctrl-C is ignored while the sound plays: ESC ends · Ctrl-] quits";
            return "ESC ends · Ctrl-] quits";
        case Activity::Other:
            break;
    }
    return "Ctrl-] quits";
}

std::string host_line_text(const HostLineState& s, int width) {
    if (width <= 0) return "";
    const std::string left = joined({s.too_small ? "window too small: 80x26 shows it all" : "", way_on(s)});
    const std::string clock = s.real_clock ? "real clock" : "virtual clock";
    auto with_right = [&](const std::string& right) {
        const int gap = width - columns(left) - columns(right);
        return fitted(left + std::string(size_t(std::max(gap, 0)), ' ') + right, width);
    };
    for (const std::string& right : {joined({s.audio, clock}), s.audio})
        if (!right.empty() && width - columns(left) - columns(right) >= 2) return with_right(right);
    // Why there is no sound matters more than its last words: cut them, if enough is left to read.
    constexpr int LEAST_AUDIO_COLS = 12;
    const int room = width - columns(left) - 2;
    if (!s.audio.empty() && room >= LEAST_AUDIO_COLS) return with_right(fitted(s.audio, room - 1) + "…");
    return fitted(left, width);
}

}  // namespace host
