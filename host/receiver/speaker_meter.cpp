#include "host/receiver/speaker_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/dsp/float4.h"

namespace host {

namespace {

constexpr int BAR_CELLS = 8;
constexpr int BAR_STEPS = BAR_CELLS * 8;
constexpr int INNER = SpeakerMeter::WIDTH - 2;
const char* const EIGHTHS[8] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
constexpr const char* FULL = "█";
constexpr const char* EMPTY = "·";
constexpr const char* PEAK = "▏";

double to_db(double mean_square) {
    return mean_square > 0 ? 10 * std::log10(mean_square) : -1000.0;
}

// Eighths of the bar lit by `db`, 0..BAR_STEPS.
int steps_of(double db) {
    const double steps = (db - SpeakerMeter::FLOOR_DB) / -SpeakerMeter::FLOOR_DB * BAR_STEPS;
    return int(std::clamp(std::lround(steps), 0L, long(BAR_STEPS)));
}

std::string bar(double rms_db, double peak_db) {
    const int lit = steps_of(rms_db);
    // The marker's left edge stands at the held level; it shows only beyond the lit part.
    const int peak_cell = std::min(BAR_CELLS - 1, steps_of(peak_db) / 8);
    const bool show_peak = steps_of(peak_db) > lit;
    std::string s;
    for (int cell = 0; cell < BAR_CELLS; ++cell) {
        const int in_cell = std::clamp(lit - 8 * cell, 0, 8);
        if (in_cell == 8)
            s += FULL;
        else if (in_cell > 0)
            s += EIGHTHS[in_cell];
        else if (show_peak && cell == peak_cell)
            s += PEAK;
        else
            s += EMPTY;
    }
    return s;
}

// The tone of each of a bar's cells (see tones()).
std::string bar_tones(double rms_db, double peak_db) {
    const int lit = steps_of(rms_db);
    const int peak_cell = std::min(BAR_CELLS - 1, steps_of(peak_db) / 8);
    const bool show_peak = steps_of(peak_db) > lit;
    std::string t;
    for (int cell = 0; cell < BAR_CELLS; ++cell) {
        const bool shown = lit > 8 * cell || (show_peak && cell == peak_cell);
        t += !shown ? 'd' : cell >= BAR_CELLS - 1 ? 'r' : cell >= BAR_CELLS - 3 ? 'y' : 'g';
    }
    return t;
}

std::string centred(const std::string& ascii, int width) {
    const int left = std::max(0, (width - int(ascii.size())) / 2);
    std::string s(size_t(left), ' ');
    s += ascii;
    s.resize(size_t(std::max(width, int(s.size()))), ' ');
    return s;
}

std::string db_text(double db) {
    if (db <= SpeakerMeter::FLOOR_DB) return "--";
    char text[16];
    std::snprintf(text, sizeof text, "%ld dB", std::lround(db));
    return text;
}

// A horizontal border whose inner columns are "─" with ASCII titles laid over them.
std::string border(const char* left, const char* right,
                   const std::vector<std::pair<int, std::string>>& titles) {
    std::string inner_cells[INNER];
    for (std::string& c : inner_cells) c = "─";
    for (const auto& [column, title] : titles)
        for (size_t i = 0; i < title.size() && column + int(i) < INNER; ++i)
            inner_cells[column + int(i)] = title[i];
    std::string s = left;
    for (const std::string& c : inner_cells) s += c;
    return s + right;
}

// The pieces side by side (appended one by one: GCC 12 sees a false overlap in a chain of operator+).
std::string joined(std::initializer_list<std::string> pieces) {
    std::string s;
    for (const std::string& p : pieces) s += p;
    return s;
}

std::string framed(const std::string& inner) {
    return joined({"│", inner, "│"});
}

}  // namespace

SpeakerMeter::SpeakerMeter(uint32_t rate_hz) {
    set_rate(rate_hz);
}

void SpeakerMeter::set_rate(uint32_t rate_hz) {
    if (rate_hz == 0 || rate_hz == rate_hz_) return;
    rate_hz_ = rate_hz;
    const double rate = rate_hz;
    smoothing_ = 1 - std::exp(-1 / (RMS_TIME_S * rate));
    peak_fall_ = std::pow(10.0, -PEAK_FALL_DB_PER_S / 10 / rate);
    hold_samples_ = uint32_t(std::lround(PEAK_HOLD_S * rate));
    for (size_t n = 0; n <= BLOCK_FRAMES; ++n) fall_after_[n] = std::pow(peak_fall_, double(n));
}

void SpeakerMeter::reset() {
    for (int k = 0; k < SPEAKER_COUNT; ++k) {
        mean_square_[k] = peak_square_[k] = 0;
        hold_left_[k] = 0;
    }
}

void SpeakerMeter::add(const SpeakerFrame* frames, size_t count) {
    for (; count >= BLOCK_FRAMES; frames += BLOCK_FRAMES, count -= BLOCK_FRAMES) add_block(frames);
    add_one_by_one(frames, count);
}

void SpeakerMeter::add_block(const SpeakerFrame* frames) {
    // The one-pole over the four feeds at once in float, two frames a step: the mean square two
    // frames on depends on this one through a single multiply and add, the one in between is worked
    // out beside it, and the block's highest is kept for the peak.
    const auto take = float(smoothing_), keep = 1 - take;
    const float keep_twice = keep * keep, keep_take = keep * take;
    Float4 ms = {float(mean_square_[0]), float(mean_square_[1]), float(mean_square_[2]),
                 float(mean_square_[3])};
    Float4 highest{};
    for (size_t j = 0; j < BLOCK_FRAMES; j += 2) {
        const Float4 a = load_float4(frames[j].data()), b = load_float4(frames[j + 1].data());
        const Float4 sa = a * a, sb = b * b;
        const Float4 between = keep * ms + take * sa;
        ms = keep_twice * ms + (keep_take * sa + take * sb);
        highest = highest > between ? highest : between;
        highest = highest > ms ? highest : ms;
    }
    // The hold then starts at the block's end, a block late at most.
    for (int k = 0; k < SPEAKER_COUNT; ++k) {
        mean_square_[k] = ms[k] < 1e-30f ? 0.0 : double(ms[k]);  // keep long silences out of denormals
        double& peak = peak_square_[k];
        if (double(highest[k]) >= peak && highest[k] > 0) {
            peak = double(highest[k]);
            hold_left_[k] = hold_samples_;
        } else if (hold_left_[k] >= BLOCK_FRAMES) {
            hold_left_[k] -= uint32_t(BLOCK_FRAMES);
        } else {
            peak = std::max(mean_square_[k], peak * fall_after_[BLOCK_FRAMES - hold_left_[k]]);
            if (peak < 1e-30) peak = 0;
            hold_left_[k] = 0;
        }
    }
}

void SpeakerMeter::add_one_by_one(const SpeakerFrame* frames, size_t count) {
    // Two feeds at a time in double, one SSE2 register each; a comparison gives -1 in the lanes
    // where it holds and a ? b : c picks lane by lane. The hold is counted in double too, so that
    // its comparison needs no 64-bit integer compare (which SSE2 lacks).
    using Double2 = double __attribute__((vector_size(16)));
    constexpr int HALVES = SPEAKER_COUNT / 2;
    Double2 ms[HALVES], peak[HALVES], hold[HALVES];
    for (int h = 0; h < HALVES; ++h) {
        ms[h] = Double2{mean_square_[2 * h], mean_square_[2 * h + 1]};
        peak[h] = Double2{peak_square_[2 * h], peak_square_[2 * h + 1]};
        hold[h] = Double2{double(hold_left_[2 * h]), double(hold_left_[2 * h + 1])};
    }
    const Double2 zero{}, one = zero + 1, full_hold = zero + double(hold_samples_);
    const Double2 smoothing = zero + smoothing_, fall = zero + peak_fall_, floor = zero + 1e-30;
    for (size_t i = 0; i < count; ++i) {
        for (int h = 0; h < HALVES; ++h) {
            const Double2 x{frames[i][2 * h], frames[i][2 * h + 1]};
            Double2 m = ms[h] + smoothing * (x * x - ms[h]);
            m = m < floor ? zero : m;  // keep long silences out of denormal arithmetic
            const auto rising = m >= peak[h];
            const auto holding = hold[h] > zero;
            Double2 fallen = peak[h] * fall;
            fallen = m < fallen ? fallen : m;
            fallen = fallen < floor ? zero : fallen;
            peak[h] = rising ? m : holding ? peak[h] : fallen;
            hold[h] = rising ? full_hold : holding ? hold[h] - one : hold[h];
            ms[h] = m;
        }
    }
    for (int k = 0; k < SPEAKER_COUNT; ++k) {
        mean_square_[k] = ms[k / 2][k % 2];
        peak_square_[k] = peak[k / 2][k % 2];
        hold_left_[k] = uint32_t(hold[k / 2][k % 2]);
    }
}

double SpeakerMeter::rms_db(Speaker s) const {
    return to_db(mean_square_[s]);
}
double SpeakerMeter::peak_db(Speaker s) const {
    return to_db(peak_square_[s]);
}

std::vector<std::string> SpeakerMeter::rows(const std::string& label, const std::string& heading) const {
    auto slot = [&](Speaker s) { return bar(rms_db(s), peak_db(s)); };
    auto front = [&](auto piece) {
        return framed(
            joined({" ", piece(SPEAKER_LEFT), " ", piece(SPEAKER_CENTRE), " ", piece(SPEAKER_RIGHT), " "}));
    };
    auto rear = [&](const std::string& piece) {
        const std::string side(size_t((INNER - BAR_CELLS) / 2), ' ');
        return framed(joined({side, piece, side}));
    };
    const char* const letters[SPEAKER_COUNT] = {"L", "C", "R", "S"};
    std::vector<std::pair<int, std::string>> bottom_titles{{11, " back "}};
    if (!label.empty()) {
        const std::string shown = joined({" ", label.substr(0, 8), " "});
        bottom_titles.emplace_back(INNER - 1 - int(shown.size()), shown);
    }
    std::vector<std::pair<int, std::string>> top_titles{{10, " front "}};
    if (!heading.empty()) {
        const std::string shown = joined({" ", heading.substr(0, 16), " "});
        top_titles = {{1, " front "}, {INNER - 1 - int(shown.size()), shown}};
    }
    return {
        border("┌", "┐", top_titles),
        front([&](Speaker s) { return centred(letters[s], BAR_CELLS); }),
        front(slot),
        front([&](Speaker s) { return centred(db_text(rms_db(s)), BAR_CELLS); }),
        framed(std::string(INNER, ' ')),
        rear(centred(letters[SPEAKER_SURROUND], BAR_CELLS)),
        rear(slot(SPEAKER_SURROUND)),
        rear(centred(db_text(rms_db(SPEAKER_SURROUND)), BAR_CELLS)),
        border("└", "┘", bottom_titles),
    };
}

std::vector<std::string> SpeakerMeter::tones() const {
    // The bars stand where rows() puts them: three in the front row, one centred below.
    auto plain = [] { return std::string(size_t(WIDTH), '.'); };
    std::vector<std::string> t(size_t(ROWS), plain());
    const Speaker front[3] = {SPEAKER_LEFT, SPEAKER_CENTRE, SPEAKER_RIGHT};
    for (int i = 0; i < 3; ++i)
        t[2].replace(size_t(2 + i * (BAR_CELLS + 1)), size_t(BAR_CELLS),
                     bar_tones(rms_db(front[i]), peak_db(front[i])));
    t[6].replace(size_t(1 + (INNER - BAR_CELLS) / 2), size_t(BAR_CELLS),
                 bar_tones(rms_db(SPEAKER_SURROUND), peak_db(SPEAKER_SURROUND)));
    return t;
}

namespace {

constexpr const char* COMPACT_LETTERS[SPEAKER_COUNT] = {"L ", "C ", "R ", "S "};
constexpr int COMPACT_DB_COLS = 5;  // " -21", right-aligned, after a blank

std::string compact_db(double db) {
    char text[16];
    if (db <= SpeakerMeter::FLOOR_DB)
        std::snprintf(text, sizeof text, "%*s", COMPACT_DB_COLS, "--");
    else
        std::snprintf(text, sizeof text, "%*ld", COMPACT_DB_COLS, std::lround(db));
    return text;
}

}  // namespace

std::string SpeakerMeter::compact_row() const {
    std::string s;
    for (int k = 0; k < SPEAKER_COUNT; ++k) {
        if (k) s += "  ";
        s += COMPACT_LETTERS[k];
        s += bar(rms_db(Speaker(k)), peak_db(Speaker(k)));
        s += compact_db(rms_db(Speaker(k)));
    }
    return s + " dB";
}

std::string SpeakerMeter::compact_tones() const {
    std::string t;
    for (int k = 0; k < SPEAKER_COUNT; ++k) {
        if (k) t += "..";
        t += "..";
        t += bar_tones(rms_db(Speaker(k)), peak_db(Speaker(k)));
        t += std::string(size_t(COMPACT_DB_COLS), '.');
    }
    return t + "...";
}

}  // namespace host
