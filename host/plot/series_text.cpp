/*
 * Prints a run's series as lines of text, one record each. Records are grouped by kind, not sorted
 * by time across kinds: header, levels, mixer calls, steps, marks, end. The steps are worked out
 * here from the recorded mixer calls.
 */
#include "host/plot/series_text.h"

#include <cmath>
#include <cstdio>

#include "host/plot/layout.h"
#include "host/plot/mixer_steps.h"

namespace host {

namespace {

long long us(emu::TimeNs t) {
    // Division drops the remainder, so 1999 ns prints as 1.
    return static_cast<long long>(t / 1000);
}

std::string db(double mean_square) {
    // Written as a negated test so that NaN is caught along with zero. A mean square of 0.5 gives
    // -3.010, and quiet levels are not cut off at PLOT_FLOOR_DB.
    if (!(mean_square > 0)) return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", 10 * std::log10(mean_square));
    return text;
}

}  // namespace

std::string series_text(const RunSeries& s) {
    std::string out = "title " + plot_title(s) + "\n";
    out += "sample " + printable_utf8(s.sample) + "\n";
    out += "rate " + std::to_string(s.rate_hz) + "\n";
    out += std::string("decoder ") + (s.decoder == DecoderMode::Active ? "active" : "passive") + "\n";
    char line[160];
    for (const LevelWindow& w : s.levels) {
        std::snprintf(line, sizeof line, "level %lld %lld", us(w.start_ns), us(w.length_ns));
        out += line;
        for (double ms : w.mean_square) out += " " + db(ms);
        out += "\n";
    }
    for (const MixerCall& c : s.mixer_calls) {
        std::snprintf(line, sizeof line, "mixer %lld %u %02X %u\n", us(c.at_ns), c.level, c.path_word,
                      c.input);
        out += line;
    }
    for (const MixerStep& st : mixer_steps(s.mixer_calls)) {
        std::snprintf(line, sizeof line, "step %lld %d %u %u %02X\n", us(st.at_ns), st.source, st.left_level,
                      st.right_level, st.right_play_only ? 0x40 : 0);
        out += line;
    }
    for (const InputMark& m : s.marks)
        out += std::string(m.kind == InputMark::Kind::Key ? "key " : "joy ") + std::to_string(us(m.at_ns)) +
               " " + m.label + "\n";
    out += "end " + std::to_string(us(s.end_ns)) + "\n";
    return out;
}

}  // namespace host
