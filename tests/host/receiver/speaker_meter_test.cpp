#include "host/receiver/speaker_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t RATE = 11025;

// Feeds a square wave of amplitude `a` (RMS a, so 20 log10 a dB) on one speaker for `seconds`.
void feed(host::SpeakerMeter& m, host::Speaker s, float a, double seconds) {
    const auto n = size_t(seconds * RATE);
    for (size_t i = 0; i < n; ++i) {
        host::SpeakerFrame f{};
        f[s] = (i & 1) ? a : -a;
        m.add(f);
    }
}

// Columns of a row: its UTF-8 code points (every glyph the meter uses is one column wide).
size_t columns(const std::string& row) {
    size_t n = 0;
    for (unsigned char c : row) n += (c & 0xC0) != 0x80;
    return n;
}

TEST(SpeakerMeterTest, RmsRisesAndFallsWithFiftyMillisecondBallistics) {
    host::SpeakerMeter m(RATE);
    const double level = 20 * std::log10(0.5);  // -6.02 dB
    feed(m, host::SPEAKER_CENTRE, 0.5f, 0.050);
    EXPECT_NEAR(m.rms_db(host::SPEAKER_CENTRE), level + 10 * std::log10(1 - std::exp(-1.0)), 0.1);  // -2 dB
    feed(m, host::SPEAKER_CENTRE, 0.5f, 0.250);
    EXPECT_NEAR(m.rms_db(host::SPEAKER_CENTRE), level, 0.05);
    EXPECT_LE(m.rms_db(host::SPEAKER_LEFT), host::SpeakerMeter::FLOOR_DB);
    feed(m, host::SPEAKER_LEFT, 0.5f, 0.050);  // the centre gets silence meanwhile
    EXPECT_NEAR(m.rms_db(host::SPEAKER_CENTRE), level - 4.34, 0.1);
}

TEST(SpeakerMeterTest, PeakHoldsOneSecondThenFallsTwentyDecibelsASecond) {
    host::SpeakerMeter m(RATE);
    feed(m, host::SPEAKER_SURROUND, 0.5f, 0.3);
    const double top = m.peak_db(host::SPEAKER_SURROUND);
    EXPECT_NEAR(top, m.rms_db(host::SPEAKER_SURROUND), 0.01);
    feed(m, host::SPEAKER_LEFT, 0.5f, 0.9);
    EXPECT_NEAR(m.peak_db(host::SPEAKER_SURROUND), top, 0.01);  // still held
    EXPECT_LT(m.rms_db(host::SPEAKER_SURROUND), top - 40);
    feed(m, host::SPEAKER_LEFT, 0.5f, 0.6);  // 1.5 s after the sound stopped: half a second of fall
    EXPECT_NEAR(m.peak_db(host::SPEAKER_SURROUND), top - 10, 0.5);
    feed(m, host::SPEAKER_SURROUND, 0.1f, 3);  // the fall ends on the RMS (-20 dB), not below it
    EXPECT_NEAR(m.rms_db(host::SPEAKER_SURROUND), -20, 0.01);
    EXPECT_EQ(m.peak_db(host::SPEAKER_SURROUND), m.rms_db(host::SPEAKER_SURROUND));
}

TEST(SpeakerMeterTest, RowsDrawTheRoomAtFixedWidth) {
    host::SpeakerMeter m(RATE);
    feed(m, host::SPEAKER_RIGHT, 1.0f, 0.5);
    const auto rows = m.rows("active");
    ASSERT_EQ(rows.size(), size_t(host::SpeakerMeter::ROWS));
    for (const std::string& r : rows) EXPECT_EQ(columns(r), size_t(host::SpeakerMeter::WIDTH)) << r;
    EXPECT_NE(rows[0].find("front"), std::string::npos);
    EXPECT_NE(rows[1].find("L"), std::string::npos);
    EXPECT_NE(rows[5].find("S"), std::string::npos);
    EXPECT_NE(rows.back().find("back"), std::string::npos);
    EXPECT_NE(rows.back().find("active"), std::string::npos);
    // Right at full scale: its bar is full and reads 0 dB; the others are empty and read "--".
    EXPECT_NE(rows[2].find("████████ │"), std::string::npos) << rows[2];
    EXPECT_NE(rows[2].find("│ ········ ········ "), std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find("0 dB"), std::string::npos) << rows[3];
    EXPECT_NE(rows[3].find("--"), std::string::npos) << rows[3];
    EXPECT_NE(rows[7].find("--"), std::string::npos) << rows[7];

    // What is heard names itself in the header, which keeps its width; a long name is cut.
    EXPECT_EQ(m.rows("active", "speakers 5.1").front(), "┌─ front ───── speakers 5.1 ─┐");
    EXPECT_EQ(columns(m.rows("", "a name far too long for it").front()), size_t(host::SpeakerMeter::WIDTH));
}

TEST(SpeakerMeterTest, BarLengthFollowsTheLevelAndMarksThePeak) {
    host::SpeakerMeter m(RATE);
    // -30 dB: half the 60 dB scale, four of the eight cells.
    feed(m, host::SPEAKER_LEFT, float(std::pow(10.0, -30 / 20.0)), 0.5);
    EXPECT_NE(m.rows()[2].find("│ ████····"), std::string::npos) << m.rows()[2];
    EXPECT_NE(m.rows()[3].find("-30 dB"), std::string::npos) << m.rows()[3];
    // Louder for a moment, then back: the peak stays marked beyond the bar.
    feed(m, host::SPEAKER_LEFT, float(std::pow(10.0, -7.5 / 20.0)), 0.5);
    feed(m, host::SPEAKER_LEFT, float(std::pow(10.0, -30 / 20.0)), 0.5);
    EXPECT_NE(m.rows()[2].find("│ ████···▏"), std::string::npos) << m.rows()[2];
}

// The code points of a row, one a column.
std::vector<std::string> glyphs(const std::string& row) {
    std::vector<std::string> g;
    for (unsigned char c : row)
        if ((c & 0xC0) != 0x80)
            g.emplace_back(1, char(c));
        else
            g.back() += char(c);
    return g;
}

// Every lit cell has a zone tone and every unlit one 'd', column for column, in the diagram and on
// the compact line; the zones go green, yellow, red up the bar.
TEST(SpeakerMeterTest, CompactLineAndColourTonesMatchTheGlyphs) {
    host::SpeakerMeter m(RATE);
    // Left at full scale (all eight cells), the surround at -30 dB (four), at once.
    const float quiet = float(std::pow(10.0, -30 / 20.0));
    for (size_t i = 0; i < RATE / 2; ++i) {
        host::SpeakerFrame f{};
        f[host::SPEAKER_LEFT] = (i & 1) ? 1.0f : -1.0f;
        f[host::SPEAKER_SURROUND] = (i & 1) ? quiet : -quiet;
        m.add(f);
    }
    const std::string compact = m.compact_row();
    EXPECT_EQ(columns(compact), size_t(host::SpeakerMeter::COMPACT_WIDTH));
    EXPECT_EQ(compact.rfind("L ████████    0  C ········   --  R ········   --  S ", 0), 0u) << compact;
    EXPECT_NE(compact.find("S ████····  -30 dB"), std::string::npos) << compact;

    std::vector<std::string> rows = m.rows(), tones = m.tones();
    rows.push_back(compact);
    tones.push_back(m.compact_tones());
    ASSERT_EQ(tones.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string> g = glyphs(rows[r]);
        ASSERT_EQ(tones[r].size(), g.size()) << rows[r];
        for (size_t c = 0; c < g.size(); ++c) {
            const bool unlit = g[c] == "·";
            // Block elements, U+2580-U+259F: E2 96 80-9F.
            const bool lit = g[c].size() == 3 && g[c][0] == '\xE2' && g[c][1] == '\x96';
            if (unlit)
                EXPECT_EQ(tones[r][c], 'd') << rows[r] << " column " << c;
            else if (lit)
                EXPECT_NE(std::string("gyr").find(tones[r][c]), std::string::npos) << rows[r] << " " << c;
            else
                EXPECT_EQ(tones[r][c], '.') << rows[r] << " column " << c;
        }
    }
    EXPECT_EQ(m.tones()[2].substr(2, 8), "gggggyyr") << "the left bar, full";
    EXPECT_EQ(m.compact_tones().substr(2, 8), "gggggyyr");
}

// The card's frames come a run at a time; the meter then reads as it would frame by frame: the
// same RMS, and the same peak hold give or take what it falls in the block it may start late (a
// tenth of a decibel is far less than the eighth of a cell the marker moves by).
TEST(SpeakerMeterTest, RunsOfFramesReadAsFrameByFrame) {
    // Bursts of noise, different on each feed, with silences between, for four seconds.
    std::mt19937 gen(9);
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<host::SpeakerFrame> frames(4 * RATE);
    for (size_t i = 0; i < frames.size(); ++i)
        for (int k = 0; k < host::SPEAKER_COUNT; ++k) {
            const size_t burst = i / (RATE / 10 + 97 * size_t(k));
            const bool on = (burst + size_t(k)) % 3 != 0 && i < 3 * RATE;
            frames[i][k] = on ? noise(gen) * 0.8f / float(1 + burst % 5) : 0.0f;
        }
    for (size_t run : {size_t(256), size_t(1000)}) {
        SCOPED_TRACE(run);
        host::SpeakerMeter one_by_one(RATE), in_runs(RATE);
        for (size_t at = 0; at < frames.size(); at += run) {
            const size_t n = std::min(run, frames.size() - at);
            for (size_t i = at; i < at + n; ++i) one_by_one.add(frames[i]);
            in_runs.add(frames.data() + at, n);
            for (int k = 0; k < host::SPEAKER_COUNT; ++k) {
                const auto s = host::Speaker(k);
                SCOPED_TRACE("frame " + std::to_string(at + n) + ", feed " + std::to_string(k));
                EXPECT_NEAR(in_runs.rms_db(s), one_by_one.rms_db(s), 0.01);
                EXPECT_NEAR(in_runs.peak_db(s), one_by_one.peak_db(s), 0.1);
            }
        }
        EXPECT_LE(in_runs.rms_db(host::SPEAKER_LEFT),
                  host::SpeakerMeter::FLOOR_DB);  // the silence at the end
    }
}

}  // namespace
