#include "host/console/host_line.h"

#include <string_view>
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
    // Virtual time: the terminal keeps its own Ctrl-C, which stops the run.
    if (!s.keys_read) return "keys come from the script only · Ctrl-C stops";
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
    // Before the sound is set up the program only waits at its page prompts.
    return "a key goes on · Ctrl-] quits";
}

namespace {

// What the line tells beside the way on, most wanted first: the device and the clock before the
// window's size (at 80x24 the screen's cut rows are the blank ones above the program's status, and
// the line still says what plays and how).
std::vector<std::string> right_parts(const HostLineState& s) {
    std::vector<std::string> right;
    if (!s.audio.empty()) right.push_back(s.audio);
    if (s.host_behind) right.push_back("host too slow");
    right.push_back(s.real_clock ? "real clock" : "virtual clock");
    if (s.too_small) right.push_back("window too small (80x27)");
    return right;
}

}  // namespace

std::vector<std::string> host_line_parts(const HostLineState& s) {
    std::vector<std::string> parts;
    const std::string way = way_on(s);
    for (size_t from = 0;;) {
        const size_t at = way.find(SEPARATOR, from);
        parts.push_back(way.substr(from, at - from));
        if (at == std::string::npos) break;
        from = at + std::string_view(SEPARATOR).size();
    }
    const std::vector<std::string> right = right_parts(s);
    parts.insert(parts.end(), right.begin(), right.end());
    return parts;
}

std::string host_line_text(const HostLineState& s, int width) {
    if (width <= 0) return "";
    const std::string left = way_on(s);
    // On the right, most wanted first; what does not fit gives way from the end.
    const std::vector<std::string> right = right_parts(s);
    auto with_right = [&](const std::string& text) {
        const int gap = width - columns(left) - columns(text);
        return fitted(left + std::string(size_t(std::max(gap, 0)), ' ') + text, width);
    };
    for (size_t n = right.size(); n > 0; --n) {
        const std::string text = joined({right.begin(), right.begin() + long(n)});
        if (width - columns(left) - columns(text) >= 2) return with_right(text);
    }
    // The most wanted one's last words matter less than the rest: cut them, if enough is left to read.
    constexpr int LEAST_COLS = 12;
    const int room = width - columns(left) - 2;
    if (room >= LEAST_COLS) {
        std::string cut = fitted(right.front(), room - 1);
        cut.erase(cut.find_last_not_of(' ') + 1);
        return with_right(cut + "…");
    }
    return fitted(left, width);
}

}  // namespace host
