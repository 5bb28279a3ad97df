// The picture's text and its writers, on a small series.
#include <gtest/gtest.h>

#include <cstdio>
#include <variant>
#include <vector>

#include "host/plot/layout.h"
#include "host/plot/png.h"
#include "host/plot/series_text.h"
#include "host/plot/svg.h"

namespace {

constexpr emu::TimeNs MS = 1'000'000;

// One second of sound: 100 windows of 10 ms laid end to end, which finish exactly at end_ns.
// Inputs 6 and 13 are the pair of mixer source 5, set to 100 at the start and changed at 500 ms,
// the same instant as the key press.
host::RunSeries small_series(const std::string& sample) {
    host::RunSeries s;
    s.sample = sample;
    s.rate_hz = 11048;
    for (int i = 0; i < 100; ++i) s.levels.push_back({i * 10 * MS, 10 * MS, {0.01, 0.1, 0.001, 0}});
    s.mixer_calls = {{1, 100, 0x40, 6}, {2, 100, 0x40, 13}, {500 * MS, 87, 0x40, 6}, {500 * MS, 65, 0, 13}};
    s.marks = {{host::InputMark::Kind::Key, 500 * MS, "Down"}};
    s.end_ns = 1000 * MS;
    return s;
}

TEST(Picture, TitleAndNamesSurviveAnyFileName) {
    EXPECT_EQ(host::plot_title(small_series("samples/voice.raw")),
              "samples/voice.raw \u00b7 11048 Hz \u00b7 active decoder \u00b7 mixer source 5 Tonalux PCM");
    // With nothing filled in, each part of the title that depends on the run needs words of its
    // own.
    host::RunSeries silent;
    EXPECT_EQ(host::plot_title(silent),
              "no sample \u00b7 no sound \u00b7 active decoder \u00b7 mixer source not set");
    EXPECT_EQ(host::printable_utf8("st\xc3\xa4rke\n\xff<x>.raw"),
              "st\xc3\xa4rke?"
              "?<x>.raw");

    // XML 1.0 cannot hold the character \x01 even in escaped form, so it has to become "?" before
    // the file is written.
    const std::string svg = host::drawing_svg(host::plot_drawing(small_series("a&b<\"x\">\x01.raw")));
    EXPECT_NE(svg.find("a&amp;b&lt;&quot;x&quot;&gt;?.raw"), std::string::npos);
    EXPECT_EQ(svg.find("a&b"), std::string::npos);
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(svg.find(">Down</text>"), std::string::npos) << "the key on the time axis";
}

TEST(Picture, KeysInARowAreOneMark) {
    using Kind = host::InputMark::Kind;
    const std::vector<host::InputMark> marks{
        {Kind::Key, 0, "Left"},
        {Kind::Key, 20 * MS, "Left"},
        {Kind::Key, 40 * MS, "Left"},
        {Kind::Key, 60 * MS, "Right"},
        {Kind::Key, 500 * MS, "Right"},
        {Kind::Joystick, 510 * MS, "1 2"},
        {Kind::Joystick, 540 * MS, "3 4"},
        {Kind::Key, 545 * MS, "Esc"},
    };
    // Eight marks make five groups. A mark joins the group before it if the kind is the same, the
    // time between them is short and, for keys, the label is the same. Rights at 60 and 500 ms are
    // 440 ms apart and stay separate; Esc comes only 5 ms after the stick but is of another kind.
    const std::vector<host::MarkGroup> groups = host::group_marks(marks);
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[0].label, "Left");
    EXPECT_EQ(groups[0].count, 3);
    EXPECT_EQ(groups[0].last_ns, 40 * MS);
    EXPECT_EQ(groups[1].label, "Right") << "another key starts another mark";
    EXPECT_EQ(groups[2].first_ns, 500 * MS) << "too long after the last press";
    EXPECT_EQ(groups[3].kind, Kind::Joystick);
    EXPECT_EQ(groups[3].count, 2);
    EXPECT_EQ(groups[3].label, "3 4") << "a stick's moves in a row: where it ended";
    EXPECT_EQ(groups[4].label, "Esc");
}

TEST(Picture, TheSeriesAsText) {
    const std::string text = host::series_text(small_series("v.raw"));
    EXPECT_EQ(text.rfind("title v.raw \u00b7 11048 Hz", 0), 0u);
    // Times are written in microseconds, so 10 ms is 10000. Levels are powers turned into
    // decibels: 10 * log10(0.01) = -20, and a feed at 0 gives -inf.
    EXPECT_NE(text.find("\nlevel 0 10000 -20.000 -10.000 -30.000 -inf\n"), std::string::npos)
        << text.substr(0, 300);
    EXPECT_NE(text.find("\nmixer 500000 65 00 13\n"), std::string::npos);
    // A step holds the source's whole state, not just the input that changed: 87 comes from the
    // call before, at the same instant, and 65 from the call above.
    EXPECT_NE(text.find("\nstep 500000 5 87 65 00\n"), std::string::npos);
    EXPECT_NE(text.find("\nkey 500000 Down\nend 1000000\n"), std::string::npos);
}

TEST(Picture, PngThroughCairo) {
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    std::string error;
    ASSERT_TRUE(host::write_drawing_png(host::plot_drawing(small_series("v.raw")), 1, f, error)) << error;
    // Besides going back to the start, this is the repositioning C requires between writing to a
    // stream and reading from it.
    std::rewind(f);
    unsigned char head[24] = {};
    ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
    std::fclose(f);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
    // After the 8-byte signature and the first chunk's length and type, 4 bytes each, the width
    // starts at byte 16, highest byte first: 00 00 04 B0 is 1200.
    const unsigned width =
        unsigned(head[16]) << 24 | unsigned(head[17]) << 16 | unsigned(head[18]) << 8 | head[19];
    EXPECT_EQ(width, 1200u) << "the drawing's width at scale 1";
}

// The feeds' lines: one polyline for each feed and each stretch of sound, whatever the run's length
// (a run of a few seconds has windows wider than the picture's two-pixel buckets; that once drew
// its lines as dashes).
TEST(Picture, FeedLinesBreakOnlyWhereTheSoundStopped) {
    struct Gap {
        double at_s, length_s;
    };
    struct Case {
        const char* what;
        double run_s;
        emu::TimeNs window_ns;  // 110 frames at 11048 Hz; twice that once a long run merges them
        std::vector<Gap> gaps;
        size_t stretches;
    } cases[] = {
        {"half a second", 0.5, 9'956'553, {}, 1},
        {"two seconds", 2, 9'956'553, {}, 1},
        {"four seconds, the run once drawn as dashes", 4, 9'956'553, {}, 1},
        {"just under five seconds", 4.7, 9'956'553, {}, 1},
        {"sixteen seconds", 16, 9'956'553, {}, 1},
        {"ten minutes", 600, 9'956'553, {}, 1},
        {"merged windows", 4 * 3600, 19'913'106, {}, 1},
        {"the card stopped for a second", 5, 9'956'553, {{2, 1}}, 2},
        {"stopped twice in a short run", 3, 9'956'553, {{1, 0.2}, {2, 0.15}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::RunSeries s;
        s.rate_hz = 11048;
        const auto ns = [](double seconds) { return emu::TimeNs(seconds * 1e9); };
        emu::TimeNs t = 0;
        size_t next_gap = 0;
        while (t + c.window_ns <= ns(c.run_s)) {
            // A window that would reach into a gap is left out and time jumps to the gap's end.
            // With a gap at 2 s lasting 1 s, windows stop just short of 2 s and resume at 3 s. The
            // gaps must be listed in order of time, as next_gap only moves forward.
            if (next_gap < c.gaps.size() && t + c.window_ns > ns(c.gaps[next_gap].at_s)) {
                t = ns(c.gaps[next_gap].at_s + c.gaps[next_gap].length_s);
                ++next_gap;
                continue;
            }
            s.levels.push_back({t, c.window_ns, {0.01, 0.1, 0.001, 0.0001}});
            t += c.window_ns;
        }
        s.end_ns = ns(c.run_s);
        std::vector<const host::Polyline*> lines;
        // The lines found below are pointers into this drawing's items, so it needs a name and
        // must stay unchanged while they are used.
        const host::Drawing d = host::plot_drawing(s);
        for (const auto& item : d.items)
            if (const auto* p = std::get_if<host::Polyline>(&item); p && p->width == host::FEED_LINE_WIDTH)
                lines.push_back(p);
        // Two gaps make three stretches and so 12 lines. Feed lines are recognised by their width
        // alone, so another polyline of that width would be counted here as well.
        ASSERT_EQ(lines.size(), 4 * c.stretches) << "four feeds, a line each per stretch";
        for (size_t i = 0; i < c.stretches; ++i) {
            // Lines are expected feed by feed, not stretch by stretch, so the first c.stretches of
            // them belong to one feed.
            const std::vector<host::Point>& points = lines[i]->points;  // the left feed's
            ASSERT_GE(points.size(), 2u);
            // Strictly rising x means that no two points of a line share a position and none goes
            // back in time.
            for (size_t k = 1; k < points.size(); ++k) ASSERT_LT(points[k - 1].x, points[k].x) << k;
            if (i > 0) {
                EXPECT_LT(lines[i - 1]->points.back().x, points.front().x) << "stretches in order";
            }
        }
        // Without a gap the one line crosses the whole axis: from its first two pixels to its last.
        if (c.gaps.empty()) {
            // The bound comes to 0.72 of the drawing's width, or 864 of 1200, so a line that
            // covers only part of the run falls short.
            EXPECT_GT(lines[0]->points.back().x - lines[0]->points.front().x, 0.9 * (d.width * 0.8))
                << "from " << lines[0]->points.front().x;
        }
    }
}

}  // namespace
