/*
 * Turns the script's text into a list of timed actions, or into a message for the first bad line.
 * The text is cut into lines, and a parser that remembers the previous line's time reads the time
 * and then passes the rest of the line to the function for its action. Those functions check their
 * arguments and append actions stamped with the line number. Once the whole text has passed, the
 * list is sorted by time. Words are views into the caller's text, so that text must stay alive
 * during parsing.
 */
#include "host/script.h"

#include <algorithm>

#include "emu/keyboard.h"
#include "host/console/keys.h"

namespace host {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Cuts the next blank-separated word off the front of `rest`.
std::string_view next_word(std::string_view& rest) {
    // With nothing but blanks left, both indexes reach the end: the word comes back empty and
    // `rest` is emptied, which callers take as the end of the line.
    size_t i = 0;
    while (i < rest.size() && is_blank(rest[i])) ++i;
    size_t j = i;
    while (j < rest.size() && !is_blank(rest[j])) ++j;
    const std::string_view word = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return word;
}

// The words of `rest` up to a comment.
std::vector<std::string_view> words(std::string_view rest) {
    std::vector<std::string_view> out;
    // Only a "#" that starts a word ends the list: "3 # note" gives one word, while "a#b" stays
    // whole.
    for (std::string_view w = next_word(rest); !w.empty() && w[0] != '#'; w = next_word(rest))
        out.push_back(w);
    return out;
}

constexpr emu::TimeNs MAX_TIME_NS = SCRIPT_MAX_SECONDS * emu::NS_PER_SECOND;

// "12" or "12.345": exact to the nanosecond, at most SCRIPT_MAX_SECONDS.
bool parse_seconds(std::string_view s, emu::TimeNs& out) {
    size_t i = 0;
    emu::TimeNs whole = 0;
    while (i < s.size() && is_digit(s[i])) {
        whole = whole * 10 + (s[i] - '0');
        // Checked at every digit, so a long run of digits is refused before it can overflow.
        if (whole > SCRIPT_MAX_SECONDS) return false;
        ++i;
    }
    if (i == 0) return false;
    emu::TimeNs fraction = 0;
    if (i < s.size()) {
        if (s[i] != '.') return false;
        ++i;
        const size_t first = i;
        emu::TimeNs scale = emu::NS_PER_SECOND;
        while (i < s.size() && is_digit(s[i])) {
            scale /= 10;
            if (scale == 0) return false;  // finer than a nanosecond
            fraction += (s[i] - '0') * scale;
            ++i;
        }
        if (i == first || i != s.size()) return false;
    }
    out = whole * emu::NS_PER_SECOND + fraction;
    // The loop above lets the maximum itself through, so "10000000.5" is caught only here.
    return out <= MAX_TIME_NS;
}

bool parse_whole(std::string_view s, long max, long& out) {
    // At most nine digits keeps the value below 10^9, which fits even a 32-bit long. Leading zeros
    // count towards the nine.
    if (s.empty() || s.size() > 9) return false;
    long v = 0;
    for (char c : s) {
        if (!is_digit(c)) return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    out = v;
    return true;
}

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Parser state carried from line to line. `script` refers to the caller's output, so actions land
// there directly, and `line` must be set before each call to parse().
struct LineParser {
    Script& script;
    emu::TimeNs previous_ns = 0;
    int line = 0;
    std::string error;

    // Returns false so that a caller can report and leave in one statement.
    bool fail(const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        return false;
    }

    // Appends an action under the current line number. A key with a count of 50 adds 50 to the
    // input count but remains one action; screens and shots do not add to it.
    void add(ScriptAction a) {
        a.line = line;
        if (a.kind == ScriptAction::Kind::Key || a.kind == ScriptAction::Kind::Joy)
            script.input_count += uint64_t(a.count);
        script.actions.push_back(a);
    }

    bool parse(std::string_view text) {
        std::string_view rest = text;
        const std::string_view at_word = next_word(rest);
        // Blank and comment lines succeed without touching previous_ns, so a relative time after
        // them still counts from the last line that had one.
        if (at_word.empty() || at_word[0] == '#') return true;
        emu::TimeNs at = 0;
        const bool relative = at_word[0] == '+';
        if (!parse_seconds(relative ? at_word.substr(1) : at_word, at))
            return fail("bad time " + quoted(at_word) + " (seconds of machine time up to " +
                        std::to_string(SCRIPT_MAX_SECONDS) + ", like 1.5, or +0.25 after the previous line)");
        if (relative) {
            at += previous_ns;  // both at most MAX_TIME_NS: no overflow
            if (at > MAX_TIME_NS)
                return fail("time " + std::string(at_word) + " after " + format_seconds(previous_ns) +
                            " is beyond " + std::to_string(SCRIPT_MAX_SECONDS) + " seconds");
        } else if (at < previous_ns)
            return fail("time " + std::string(at_word) + " is before the previous line's " +
                        format_seconds(previous_ns) + " (times never go back)");
        // This is the line's own start, not the time of its last key press: after "2 type abc",
        // "+0.25" means 2.25.
        previous_ns = at;

        const std::string_view action = next_word(rest);
        if (action.empty() || action[0] == '#')
            return fail("no action after the time (key, type, joy, screen or shot)");
        if (action == "key") return parse_key(at, rest);
        if (action == "type") return parse_type(at, rest);
        if (action == "joy") return parse_joy(at, rest);
        if (action == "screen") return parse_screen(at, rest);
        if (action == "shot") return parse_shot(at, rest);
        return fail("unknown action " + quoted(action) + " (key, type, joy, screen or shot)");
    }

    bool parse_key(emu::TimeNs at, std::string_view rest) {
        // The name is taken before comments are looked for, so that "key #" is the "#" key.
        const std::string_view name = next_word(rest);
        if (name.empty()) return fail("key needs a key name");
        const auto key = key_from_name(name);
        if (!key)
            return fail("unknown key " + quoted(name) +
                        " (Esc, Enter, Space, Tab, Backspace, Up, Down, Left, Right, Home, End, PgUp, "
                        "PgDn, Ins, Del, F1-F12, Ctrl-C, Ctrl-Break, or one printable character)");
        const auto args = words(rest);
        long count = 1;
        if (!args.empty() && !parse_whole(args[0], SCRIPT_MAX_COUNT, count))
            return fail("bad count " + quoted(args[0]) + " (a whole number of presses, 1 to " +
                        std::to_string(SCRIPT_MAX_COUNT) + ")");
        // parse_whole() accepts 0, so the lower bound needs its own test.
        if (count == 0)
            return fail("bad count \"0\" (a whole number of presses, 1 to " +
                        std::to_string(SCRIPT_MAX_COUNT) + ")");
        if (args.size() > 1) return fail("unexpected " + quoted(args[1]) + " after the key's count");
        ScriptAction a;
        a.at_ns = at;
        a.key = *key;
        a.count = int(count);
        add(a);
        return true;
    }

    bool parse_type(emu::TimeNs at, std::string_view rest) {
        while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
        // A "#" begins a comment only at the start of the text or after a blank, so "C# # note"
        // types "C#". The blanks before the comment are trimmed afterwards.
        for (size_t i = 0; i < rest.size(); ++i)
            if (rest[i] == '#' && (i == 0 || is_blank(rest[i - 1]))) {
                rest = rest.substr(0, i);
                break;
            }
        while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
        if (rest.empty()) return fail("type needs TEXT");
        emu::TimeNs t = at;
        // One action per character: "type ab" at 1.5 gives presses at 1.5 and 1.52 seconds.
        for (char c : rest) {
            const auto key = key_from_char(c);
            if (!key)
                return fail("type: only printable ASCII characters can be typed (found byte " +
                            std::to_string(static_cast<unsigned char>(c)) + ")");
            ScriptAction a;
            a.at_ns = t;
            a.key = *key;
            add(a);
            t += SCRIPT_KEY_INTERVAL_NS;
        }
        return true;
    }

    bool parse_joy(emu::TimeNs at, std::string_view rest) {
        const auto args = words(rest);
        if (args.size() < 2) return fail("joy needs X and Y (raw counts 0-65535) and optionally BUTTONS");
        // Without BUTTONS the mask stays 0, meaning no switch is pressed.
        long x = 0, y = 0, buttons = 0;
        if (!parse_whole(args[0], 65535, x)) return fail("bad joystick X " + quoted(args[0]) + " (0-65535)");
        if (!parse_whole(args[1], 65535, y)) return fail("bad joystick Y " + quoted(args[1]) + " (0-65535)");
        if (args.size() > 2 && !parse_whole(args[2], 15, buttons))
            return fail("bad joystick BUTTONS " + quoted(args[2]) + " (a mask 0-15, bit 0 for switch 1)");
        if (args.size() > 3) return fail("unexpected " + quoted(args[3]) + " after the joystick's buttons");
        ScriptAction a;
        a.kind = ScriptAction::Kind::Joy;
        a.at_ns = at;
        a.joy_x = uint16_t(x);
        a.joy_y = uint16_t(y);
        a.joy_buttons = uint8_t(buttons);
        add(a);
        return true;
    }

    bool parse_screen(emu::TimeNs at, std::string_view rest) {
        const auto args = words(rest);
        if (!args.empty()) return fail("unexpected " + quoted(args[0]) + " after screen");
        ScriptAction a;
        a.kind = ScriptAction::Kind::Screen;
        a.at_ns = at;
        add(a);
        // Lines are numbered from 1, which leaves 0 free to mean none.
        if (script.first_screen_line == 0) script.first_screen_line = line;
        return true;
    }

    bool parse_shot(emu::TimeNs at, std::string_view rest) {
        const auto args = words(rest);
        if (args.empty()) return fail("shot needs a FILE.png");
        if (args.size() > 1) return fail("unexpected " + quoted(args[1]) + " after shot " + quoted(args[0]));
        const std::string file(args[0]);
        // At least one character must precede the extension, and case matters: ".png" and "a.PNG"
        // are both refused.
        if (file.size() < 5 || file.compare(file.size() - 4, 4, ".png") != 0)
            return fail("shot " + quoted(file) + " is not a .png file");
        ScriptAction a;
        a.kind = ScriptAction::Kind::Shot;
        a.at_ns = at;
        a.file = file;
        add(a);
        if (script.first_shot_line == 0) script.first_shot_line = line;
        return true;
    }
};

}  // namespace

std::string format_seconds(emu::TimeNs t) {
    std::string s = std::to_string(t / emu::NS_PER_SECOND);
    emu::TimeNs fraction = t % emu::NS_PER_SECOND;
    if (fraction == 0) return s;
    std::string digits = std::to_string(fraction);
    // Restores the leading zeros lost in the conversion: 20000000 ns becomes "020000000", then
    // "02" once trimmed, giving "0.02". The fraction is not zero here, so the trimming stops at a
    // digit.
    digits.insert(0, 9 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    return s + "." + digits;
}

bool parse_script(std::string_view text, Script& out, std::string& error) {
    // Clears earlier contents. After a failure, `out` still holds the actions added before the
    // error, so use it only on success.
    out = Script{};
    LineParser parser{out, 0, 0, {}};
    while (!text.empty()) {
        ++parser.line;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; the text is then used up whole, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!parser.parse(line)) {
            error = parser.error;
            return false;
        }
    }
    // Typed text can run past the start of later lines: "2 type abc" presses at 2, 2.02 and 2.04,
    // and a key at 2.01 belongs between the first two. The sort must be stable so that actions at
    // the same time keep file order.
    std::stable_sort(out.actions.begin(), out.actions.end(),
                     [](const ScriptAction& a, const ScriptAction& b) { return a.at_ns < b.at_ns; });
    return true;
}

bool script_moves_joystick(const Script& script) {
    return std::any_of(script.actions.begin(), script.actions.end(),
                       [](const ScriptAction& a) { return a.kind == ScriptAction::Kind::Joy; });
}

}  // namespace host
