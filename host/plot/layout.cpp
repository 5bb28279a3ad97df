/*
 * Lays out a run as shapes in painting order, where a later shape covers an earlier one:
 * plot_drawing puts down the shading and the grid first, then each panel's curves and frame, then
 * the input marks and the legend. The panels share one TimeAxis, so a moment has the same x in
 * each of them. The feeds come through smoothed_feeds, the levels and the path through
 * mixer_steps, and the input rows through group_marks. The drawing helpers keep no state between
 * calls and only append to the Drawing they are given.
 */
#include "host/plot/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/plot/feed_levels.h"
#include "host/plot/mixer_steps.h"

namespace host {

namespace {

// The page.
constexpr double WIDTH = 1200;
constexpr double LEFT = 78, RIGHT = 1040;  // the time axis
constexpr double LEGEND_X = 1058;
constexpr double TITLE_Y = 30;
constexpr double LOUDEST_TOP = 72, LOUDEST_BOTTOM = 84;  // the strip of the loudest feed
constexpr double FEEDS_TOP = 98, FEEDS_BOTTOM = 372;
constexpr double LEVELS_TOP = 410, LEVELS_BOTTOM = 520;
constexpr double LEVELS_INSET = 6;  // keeps 50 and 100 off the frame
constexpr double PATH_TOP = 544, PATH_BOTTOM = 584;
constexpr double AXIS_LABELS_Y = 602;
constexpr double MARKS_TOP = 622;
constexpr double MARK_ROW = 17;
constexpr int MARK_ROWS = 3;
// The rows of marks end at 622 + 3 * 17 = 673; the 34 pixels below them hold the footer, whose
// baseline is 10 above the bottom edge.
constexpr double HEIGHT = MARKS_TOP + MARK_ROWS * MARK_ROW + 34;

const Colour INK{40, 40, 48};
const Colour MUTED{110, 110, 120};
const Colour GRID{224, 224, 230};
const Colour FRAME{180, 180, 190};
const Colour REAR_SHADE{204, 121, 167, 0.10};
// Okabe and Ito's colours, which colour-blind readers can tell apart.
const Colour FEED_COLOURS[SPEAKER_COUNT] = {{0, 114, 178}, {0, 158, 115}, {213, 94, 0}, {204, 121, 167}};
// Index k is the same speaker here, in FEED_COLOURS and in a bucket's db array, so the three
// orders must change together.
const char* const FEED_NAMES[SPEAKER_COUNT] = {"left", "centre", "right", "surround"};
// The two mixer levels take the colours of the left and right feeds, so a side keeps its colour
// from panel to panel.
const Colour LEFT_LEVEL = FEED_COLOURS[SPEAKER_LEFT];
const Colour RIGHT_LEVEL = FEED_COLOURS[SPEAKER_RIGHT];
const Colour PATH_LINE{120, 60, 140};
const Colour KEY_MARK{60, 60, 70};
const Colour JOY_MARK{0, 114, 178};

constexpr double FONT = 12;
// One millisecond: a mixer step shorter than this has no say in the range of the level axis.
constexpr emu::TimeNs MOMENT_NS = 1'000'000;

// An estimate of a label's width, to keep labels apart (DejaVu Sans averages about 0.6 em).
double text_width(const std::string& s, double size) {
    // Counts the bytes that do not continue a UTF-8 character, so a two-byte "×" counts once.
    // "Right ×64" is 9 glyphs, at size 11 about 9 * 11 * 0.6 = 59 pixels.
    size_t glyphs = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++glyphs;
    return double(glyphs) * size * 0.6;
}

// Maps machine time to pixels: with end_s = 10, 2.5 s falls at 78 + 962 * 0.25 = 318.5. Times
// outside the run are held at the panel's edges. end_s must be above 0, as it is divided by.
struct TimeAxis {
    double end_s;
    double x(emu::TimeNs t) const { return x_s(seconds(t)); }
    double x_s(double s) const { return LEFT + (RIGHT - LEFT) * std::clamp(s / end_s, 0.0, 1.0); }
};

// A step from 1, 2, 5 times a power of ten that gives at most `most` ticks.
double tick_step(double span, int most) {
    // Steps are tried in rising order, so the first that fits is the finest. For a span of 30 and
    // a limit of 14, a step of 2 gives 15 and is passed over; 5 gives 6 and is returned. Any
    // finite span ends the loop.
    for (double decade = 1e-4;; decade *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (span / (m * decade) <= most) return m * decade;
}

// Writes a tick's value with just the decimals its step needs: none from 1 up, one for 0.5, two
// for 0.02.
std::string number(double v, double step) {
    char text[32];
    // The 1e-9 keeps a step of 0.01, should its logarithm come out a hair above 2, from being
    // rounded up to three decimals.
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// Draws a line and a value at each step from lo at the bottom to hi at the top; hi must be above
// lo, as their difference is divided by.
void horizontal_grid(Drawing& d, double top, double bottom, double lo, double hi, double step,
                     const std::string& unit) {
    // The small allowance keeps the line at hi when repeated adding has carried v slightly past
    // it.
    for (double v = lo; v <= hi + 1e-9; v += step) {
        const double y = bottom - (v - lo) / (hi - lo) * (bottom - top);
        d.add(stroke_line({{LEFT, y}, {RIGHT, y}}, GRID, 1));
        std::string text = number(v, step);
        // Only the topmost line, the one after which the next would pass hi, carries the unit.
        if (v + step > hi + 1e-9 && !unit.empty()) text += " " + unit;
        d.add(Label{LEFT - 8, y + 4, text, FONT - 1, MUTED, Label::Anchor::End});
    }
}

void frame(Drawing& d, double top, double bottom) {
    // The fill has alpha 0, so a frame added after a panel's curves outlines them without hiding
    // them.
    d.add(box(LEFT, top, RIGHT - LEFT, bottom - top, {0, 0, 0, 0}, 1, FRAME));
}

void panel_title(Drawing& d, double top, const std::string& text) {
    d.add(Label{LEFT, top - 9, text, FONT + 1, INK, Label::Anchor::Start, true});
}

// The feeds' lines are drawn from buckets of about two pixels (feed_levels.h). A bucket is never
// shorter than the longest window, so that every bucket of a stretch holds a window's start: in a
// run of less than about five seconds a 10 ms window is wider than two pixels.
// The loudest feed, as a strip of its colour (none while all are at the floor).
void loudest_strip(Drawing& d, const std::vector<FeedStretch>& runs, const TimeAxis& axis, double bucket_s) {
    auto x_of = [&](long index) { return axis.x_s(double(index) * bucket_s); };
    d.add(Label{LEFT - 8, LOUDEST_BOTTOM - 1, "loudest", FONT - 1, MUTED, Label::Anchor::End});
    for (const FeedStretch& run : runs) {
        // -1 stands for no feed above the floor. close draws nothing for it, which leaves the
        // strip blank there.
        int shown = -1;
        long from = 0;
        auto close = [&](long until) {
            if (shown >= 0)
                d.add(box(x_of(from), LOUDEST_TOP, x_of(until) - x_of(from), LOUDEST_BOTTOM - LOUDEST_TOP,
                          FEED_COLOURS[shown]));
        };
        for (const FeedBucket& b : run) {
            // On a tie max_element gives the first, so the feed with the lower index takes the
            // strip.
            const auto top = std::max_element(b.db.begin(), b.db.end());
            const int loudest = *top > PLOT_FLOOR_DB ? int(top - b.db.begin()) : -1;
            if (loudest != shown) {
                // The finished span must be drawn before shown and from are overwritten, because
                // close reads both.
                close(b.index);
                shown = loudest;
                from = b.index;
            }
        }
        // The span still open ends at the right edge of the last bucket. back() needs a stretch
        // with at least one bucket, which buckets() ensures by starting a stretch only when it has
        // a window to put in it.
        close(run.back().index + 1);
    }
}

void feed_lines(Drawing& d, const RunSeries& s, const TimeAxis& axis) {
    double longest_window_s = 0;
    for (const LevelWindow& w : s.levels) longest_window_s = std::max(longest_window_s, seconds(w.length_ns));
    // Two pixels of a 30 s run are 30 / 962 * 2, about 0.062 s, which is longer than a 10 ms
    // window and so sets the bucket.
    const double bucket_s = std::max({axis.end_s / (RIGHT - LEFT) * 2, longest_window_s, 1e-9});
    const std::vector<FeedStretch> runs = smoothed_feeds(s.levels, bucket_s);
    loudest_strip(d, runs, axis, bucket_s);
    // This must stay the same scale as the horizontal_grid call for this panel, floor at the
    // bottom and 0 dB at the top, or the lines will not match the values beside them.
    auto y_of = [](double db) {
        return FEEDS_BOTTOM - (db - PLOT_FLOOR_DB) / -PLOT_FLOOR_DB * (FEEDS_BOTTOM - FEEDS_TOP);
    };
    for (int k = 0; k < SPEAKER_COUNT; ++k)
        for (const FeedStretch& run : runs) {
            // Each point sits half a bucket after the bucket's start, since its level stands for
            // the whole bucket. A polyline of its own for each stretch leaves the silence between
            // stretches open.
            Polyline line = stroke_line({}, FEED_COLOURS[k], FEED_LINE_WIDTH);
            for (const FeedBucket& b : run)
                line.points.push_back({axis.x_s((double(b.index) + 0.5) * bucket_s), y_of(b.db[size_t(k)])});
            d.add(line);
        }
}

// Where the right input was on the play-and-record path, shaded over every panel.
void rear_shading(Drawing& d, const std::vector<MixerStep>& steps, const TimeAxis& axis, emu::TimeNs end) {
    for (size_t i = 0; i < steps.size(); ++i) {
        // Neighbouring steps on the play-and-record path each add their own box. The boxes meet
        // edge to edge, so the translucent shade does not build up.
        if (steps[i].right_play_only) continue;
        const emu::TimeNs until = i + 1 < steps.size() ? steps[i + 1].at_ns : end;
        const double x0 = axis.x(steps[i].at_ns), x1 = axis.x(until);
        for (auto [top, bottom] : {std::pair{FEEDS_TOP, FEEDS_BOTTOM}, std::pair{LEVELS_TOP, LEVELS_BOTTOM},
                                   std::pair{PATH_TOP, PATH_BOTTOM}})
            d.add(box(x0, top, x1 - x0, bottom - top, REAR_SHADE));
    }
}

// A step line: each value holds until the next step, the last until the end.
Polyline step_line(const std::vector<std::pair<emu::TimeNs, double>>& values, emu::TimeNs end,
                   const TimeAxis& axis, Colour colour, double width) {
    // The values are already y pixels. Each gives two points, and as one value's end has the same
    // x as the next one's start, the polyline draws the upright between them by itself.
    Polyline line = stroke_line({}, colour, width);
    for (size_t i = 0; i < values.size(); ++i) {
        const double x0 = axis.x(values[i].first);
        const double x1 = axis.x(i + 1 < values.size() ? values[i + 1].first : end);
        line.points.push_back({x0, values[i].second});
        line.points.push_back({x1, values[i].second});
    }
    return line;
}

void mixer_panels(Drawing& d, const std::vector<MixerStep>& steps, const TimeAxis& axis, emu::TimeNs end) {
    // The program keeps its levels within 50-100; so does the axis unless a lasting step leaves that
    // range (the moment between a pair's two calls does not count).
    bool all_in_range = true;
    for (size_t i = 0; i < steps.size(); ++i) {
        // After the first call on a source its other input may still hold the power-on level 0.
        // That step lasts only until the second call of the pair, and must not stretch the axis
        // down to 0.
        const emu::TimeNs until = i + 1 < steps.size() ? steps[i + 1].at_ns : end;
        if (until - steps[i].at_ns >= MOMENT_NS && (steps[i].left_level < 50 || steps[i].right_level < 50))
            all_in_range = false;
    }
    const double lo = all_in_range ? 50 : 0, hi = 100;
    horizontal_grid(d, LEVELS_TOP + LEVELS_INSET, LEVELS_BOTTOM - LEVELS_INSET, lo, hi,
                    all_in_range ? 10 : 25, "");
    // With lo = 50, level 75 falls halfway, at 514 - 0.5 * 98 = 465. A level outside the axis is
    // drawn on its nearest end, so a brief 0 lies on the line for 50.
    auto y_of = [&](uint16_t level) {
        const double v = std::clamp(double(level), lo, hi);
        return LEVELS_BOTTOM - LEVELS_INSET -
               (v - lo) / (hi - lo) * (LEVELS_BOTTOM - LEVELS_TOP - 2 * LEVELS_INSET);
    };
    std::vector<std::pair<emu::TimeNs, double>> left, right, path;
    const double play_only_y = PATH_TOP + 10, play_record_y = PATH_BOTTOM - 10;
    for (const MixerStep& s : steps) {
        left.emplace_back(s.at_ns, y_of(s.left_level));
        right.emplace_back(s.at_ns, y_of(s.right_level));
        path.emplace_back(s.at_ns, s.right_play_only ? play_only_y : play_record_y);
    }
    // The left a little wider, so that where both are the same it shows around the right.
    d.add(step_line(left, end, axis, LEFT_LEVEL, 3.4));
    d.add(step_line(right, end, axis, RIGHT_LEVEL, 2));
    d.add(Label{LEFT - 8, play_only_y + 4, "play only", FONT - 1, MUTED, Label::Anchor::End});
    d.add(Label{LEFT - 8, play_record_y + 4, "play+record", FONT - 1, MUTED, Label::Anchor::End});
    for (double y : {play_only_y, play_record_y}) d.add(stroke_line({{LEFT, y}, {RIGHT, y}}, GRID, 1));
    // Added after the two pale guides, so that it covers the one it runs along.
    d.add(step_line(path, end, axis, PATH_LINE, 2));
    // A change of source is written where it happens.
    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i].source != steps[i - 1].source)
            d.add(Label{axis.x(steps[i].at_ns) + 4, LEVELS_TOP + 13,
                        "source " + mixer_source_title(steps[i].source), FONT - 1, INK});
}

void time_axis(Drawing& d, const TimeAxis& axis) {
    const double step = tick_step(axis.end_s, 14);
    // The allowance keeps the tick at the very end of the run when the summed steps come out
    // slightly above end_s.
    for (double t = 0; t <= axis.end_s + 1e-9; t += step) {
        const double x = axis.x_s(t);
        for (auto [top, bottom] : {std::pair{FEEDS_TOP, FEEDS_BOTTOM}, std::pair{LEVELS_TOP, LEVELS_BOTTOM},
                                   std::pair{PATH_TOP, PATH_BOTTOM}})
            d.add(stroke_line({{x, top}, {x, bottom}}, GRID, 1));
        d.add(stroke_line({{x, PATH_BOTTOM}, {x, PATH_BOTTOM + 4}}, FRAME, 1));
        d.add(Label{x, AXIS_LABELS_Y, number(t, step), FONT - 1, MUTED, Label::Anchor::Middle});
    }
    d.add(Label{RIGHT + 16, AXIS_LABELS_Y, "s", FONT - 1, MUTED});
}

void marks(Drawing& d, const RunSeries& s, const TimeAxis& axis) {
    d.add(Label{LEFT - 8, MARKS_TOP + 12, "input", FONT - 1, MUTED, Label::Anchor::End});
    // The x at which each row's last label or bar ends; the start value leaves every row free. One
    // number a row is enough because the groups come in time order.
    double row_end[MARK_ROWS];
    std::fill(std::begin(row_end), std::end(row_end), -1e9);
    for (const MarkGroup& g : group_marks(s.marks)) {
        const double x0 = axis.x(g.first_ns), x1 = axis.x(g.last_ns);
        const Colour c = g.kind == InputMark::Kind::Key ? KEY_MARK : JOY_MARK;
        // A thin guide through the panels, so each change above can be read against its cause.
        d.add(stroke_line({{x0, FEEDS_TOP}, {x0, PATH_BOTTOM}}, {c.r, c.g, c.b, 0.35}, 1, true));
        // A run of joystick moves shows the position it ended at and no count; a key pressed 64
        // times shows its label and ×64.
        const std::string text = g.kind == InputMark::Kind::Joystick ? "joy " + g.label
                                 : g.count > 1 ? g.label + " \u00d7" + std::to_string(g.count)
                                               : g.label;
        const double w = text_width(text, FONT - 1);
        int row = 0;
        while (row < MARK_ROWS && row_end[row] > x0 - 4) ++row;
        // A row is free when its last entry ends at least 4 pixels before x0: one ending at 200 is
        // taken for x0 = 203 and free for 204. With no row free, the tick and any bar still go
        // into the top row, but without a label.
        const double y = MARKS_TOP + MARK_ROW * (row < MARK_ROWS ? row : 0);
        // The presses' span as a bar, a single press as a tick.
        if (x1 - x0 >= 2) d.add(box(x0, y + 2, x1 - x0, 4, {c.r, c.g, c.b, 0.5}));
        d.add(stroke_line({{x0, y}, {x0, y + 8}}, c, 1.5));
        if (row < MARK_ROWS) {
            d.add(Label{x0 + 3, y + 15, text, FONT - 1, c});
            // The bar of a long run of presses can reach further than its label, so the row is
            // taken up to whichever ends later.
            row_end[row] = std::max(x0 + 3 + w, x1);
        }
    }
}

void legend(Drawing& d) {
    // y is the running baseline: it is set anew 14 below the top of each panel, and the line
    // samples sit 4 above it, level with the middle of the text.
    double y = FEEDS_TOP + 14;
    d.add(Label{LEGEND_X, y, "receiver feeds", FONT - 1, MUTED});
    for (int k = 0; k < SPEAKER_COUNT; ++k) {
        y += 20;
        d.add(stroke_line({{LEGEND_X, y - 4}, {LEGEND_X + 22, y - 4}}, FEED_COLOURS[k], 3));
        d.add(Label{LEGEND_X + 30, y, FEED_NAMES[k], FONT, INK});
    }
    y = LEVELS_TOP + 14;
    d.add(Label{LEGEND_X, y, "mixer inputs", FONT - 1, MUTED});
    const std::pair<Colour, const char*> lines[] = {{LEFT_LEVEL, "left level"}, {RIGHT_LEVEL, "right level"}};
    for (const auto& [colour, name] : lines) {
        y += 20;
        d.add(stroke_line({{LEGEND_X, y - 4}, {LEGEND_X + 22, y - 4}}, colour, 3));
        d.add(Label{LEGEND_X + 30, y, name, FONT, INK});
    }
    y = PATH_TOP + 14;
    d.add(stroke_line({{LEGEND_X, y - 4}, {LEGEND_X + 22, y - 4}}, PATH_LINE, 3));
    d.add(Label{LEGEND_X + 30, y, "right path", FONT, INK});
    // The sample has its own alpha of 0.35, so a change to REAR_SHADE's alpha does not reach the
    // legend.
    d.add(box(LEGEND_X, y + 8, 22, 12, {REAR_SHADE.r, REAR_SHADE.g, REAR_SHADE.b, 0.35}));
    d.add(Label{LEGEND_X + 30, y + 18, "play+record", FONT, INK});
}

}  // namespace

std::string printable_utf8(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The first byte tells the length: 0xC3 >> 5 is 6, so 2 bytes. A continuation byte such as
        // 0x82 matches no pattern and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length is checked before the loop below reads on, so a character cut off by the
        // string's end is refused without reading past it. Control characters, line breaks among
        // them, are refused too.
        bool good = n > 0 && i + n <= s.size() && (c >= 0x20 && c != 0x7F);
        for (size_t k = 1; good && k < n; ++k) good = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (good) {
            out.append(s, i, n);
            i += n;
        } else {
            out += '?';
            // Only one byte is skipped, so a good character after a bad byte survives: 0xC3
            // followed by "A" becomes "?A".
            ++i;
        }
    }
    return out;
}

std::string plot_title(const RunSeries& s) {
    std::string title = s.sample.empty() ? "no sample" : printable_utf8(s.sample);
    title += " \u00b7 ";
    title += s.rate_hz ? std::to_string(s.rate_hz) + " Hz" : "no sound";
    title += " \u00b7 ";
    title += s.decoder == DecoderMode::Active ? "active decoder" : "passive decoder";
    title += " \u00b7 mixer source ";
    // The sources in order of use, without repeats in a row; one that is returned to later is
    // listed again.
    std::vector<int> sources;
    for (const MixerStep& step : mixer_steps(s.mixer_calls))
        if (sources.empty() || sources.back() != step.source) sources.push_back(step.source);
    if (sources.empty()) title += "not set";
    for (size_t i = 0; i < sources.size(); ++i) {
        if (i) title += " \u2192 ";
        // Five or more sources show the first three, an ellipsis and the last; exactly four are
        // written in full.
        if (i == 3 && sources.size() > 4) {
            title += "\u2026 " + mixer_source_title(sources.back());
            break;
        }
        title += mixer_source_title(sources[i]);
    }
    return title;
}

// Only the newest group can grow, so another key between two presses of the same key splits them
// into separate groups. The marks must be in time order.
std::vector<MarkGroup> group_marks(const std::vector<InputMark>& marks) {
    std::vector<MarkGroup> groups;
    for (const InputMark& m : marks) {
        if (!groups.empty()) {
            MarkGroup& g = groups.back();
            // Joystick moves run together whatever the position; keys only with themselves.
            const bool same = g.kind == m.kind && (m.kind == InputMark::Kind::Joystick || g.label == m.label);
            // The gap is measured from the group's last mark, not its first, so a held key makes
            // one group of any length: marks at 0, 50 and 100 ms join, and one at 170 ms starts a
            // new group.
            if (same && m.at_ns - g.last_ns <= MARK_RUN_GAP_NS) {
                g.last_ns = m.at_ns;
                ++g.count;
                if (m.kind == InputMark::Kind::Joystick) g.label = m.label;
                continue;
            }
        }
        groups.push_back({m.kind, m.at_ns, m.at_ns, m.label, 1});
    }
    return groups;
}

Drawing plot_drawing(const RunSeries& s) {
    Drawing d;
    d.width = WIDTH;
    d.height = HEIGHT;
    // At least 1 ms, so that a run with no length does not make the axis divide by 0.
    const TimeAxis axis{std::max(seconds(s.end_ns), 1e-3)};
    const std::vector<MixerStep> steps = mixer_steps(s.mixer_calls);

    d.add(Label{LEFT, TITLE_Y, plot_title(s), FONT + 4, INK, Label::Anchor::Start, true});
    // Added before the grid and the curves, so that the shade lies under them.
    rear_shading(d, steps, axis, s.end_ns);
    time_axis(d, axis);

    panel_title(d, LOUDEST_TOP + 2,
                "Where the receiver put the sound: the loudest of its four feeds, and each one's level");
    horizontal_grid(d, FEEDS_TOP, FEEDS_BOTTOM, PLOT_FLOOR_DB, 0, 10, "dB");
    feed_lines(d, s, axis);
    frame(d, FEEDS_TOP, FEEDS_BOTTOM);

    panel_title(d, LEVELS_TOP,
                "What the program set: its source's two mixer levels, and the right input's path");
    mixer_panels(d, steps, axis, s.end_ns);
    frame(d, LEVELS_TOP, LEVELS_BOTTOM);
    frame(d, PATH_TOP, PATH_BOTTOM);

    // The marks follow the panels because their dashed guides run across all of them.
    marks(d, s, axis);
    legend(d);
    d.add(Label{RIGHT, HEIGHT - 10, "machine time in seconds; made by srnd --plot", FONT - 2, MUTED,
                Label::Anchor::End});
    return d;
}

}  // namespace host
