/*
 * Turns the text of option values into numbers and words the complaints about bad ones.
 * parse_decimal holds the grammar; parse_whole adds wholeness and a range to it, and parse_size
 * puts a unit on top of parse_whole, while parse_seconds goes to parse_decimal directly. A result
 * counts only after true, since some refusals come after `out` is written.
 */
#include "host/option_spec.h"

#include <charconv>
#include <cmath>

namespace host {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// How many digits `text` starts with from `at`.
size_t digits_from(std::string_view text, size_t at) {
    size_t n = 0;
    while (at + n < text.size() && is_digit(text[at + n])) ++n;
    return n;
}

}  // namespace

bool parse_decimal(std::string_view text, double& out) {
    // digits [. [digits]] | . digits, then [e|E [+|-] digits]: checked here, since from_chars would
    // also take "inf", "nan" and hexadecimal digits after "0x" as a prefix of something else.
    size_t at = digits_from(text, 0);
    const size_t whole_digits = at;
    size_t fraction_digits = 0;
    if (at < text.size() && text[at] == '.') {
        fraction_digits = digits_from(text, at + 1);
        at += 1 + fraction_digits;
    }
    // "5." and ".5" pass, a lone "." does not.
    if (whole_digits + fraction_digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t exp = at + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
        const size_t exp_digits = digits_from(text, exp);
        if (exp_digits == 0) return false;
        at = exp + exp_digits;
    }
    if (at != text.size()) return false;
    // The grammar alone lets 1e999 through; from_chars reports it as out of range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

bool parse_whole(std::string_view text, long low, long high, long& out) {
    double value = 0;
    if (!parse_decimal(text, value) || value != std::floor(value)) return false;
    // Checked before the cast, as converting a double that long cannot hold is undefined.
    if (value < double(low) || value > double(high)) return false;
    out = long(value);
    return true;
}

bool parse_size(std::string_view text, uint64_t low, uint64_t& out) {
    int shift = 0;
    if (!text.empty()) {
        const char unit = char(text.back() & ~0x20);  // either case
        shift = unit == 'K' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : 0;
        if (shift) text.remove_suffix(1);
    }
    // Shifting the limit down first keeps the shift up from overflowing: with G, n is at most
    // 2^20.
    constexpr long MOST = long(1) << 50;
    long n = 0;
    if (!parse_whole(text, 0, MOST >> shift, n)) return false;
    out = uint64_t(n) << shift;
    return out >= low;
}

bool parse_seconds(std::string_view text, emu::TimeNs& out) {
    double seconds = 0;
    if (!parse_decimal(text, seconds) || !(seconds > 0) || !(seconds < 1e9)) return false;
    // 1e-10 seconds rounds to 0 ns and becomes 1.
    out = std::max<emu::TimeNs>(1, emu::TimeNs(std::llround(seconds * double(emu::NS_PER_SECOND))));
    return true;
}

std::string spoken_list(const std::vector<std::string>& words) {
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) list += i + 1 == words.size() ? " or " : ", ";
        list += words[i];
    }
    return list;
}

bool may_be_a_name(const std::string& value, bool file, std::string& error) {
    // An empty value passes here; file_option and name_option refuse it beforehand with their own
    // words.
    if (value.empty() || value[0] != '-') return true;
    error = "\"" + value + "\" looks like an option";
    if (file) error += "; a file whose name starts with \"-\" is given as ./" + value;
    return false;
}

}  // namespace host
