// The picture of a whole run, end to end: the series behind it (--plot=FILE.txt) against what the
// same run recorded otherwise: the receiver's feeds in the speakers WAV, the driver calls in the
// trace, the keys and moves at the script's times.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/srnd_process.h"
#include "support/text_count.h"
#include "support/wav_file.h"

namespace {

// One "level" line of the series: a window's start and length in microseconds and the level of
// each feed in dB. The index of db is also the channel number in the speakers WAV: 0 left, 1
// centre, 2 right, 3 surround.
struct Level {
    long long t_us, length_us;
    double db[4];
};
// One setting of a mixer input, filled either from a "mixer" line of the series or from a driver
// call in the trace. The comparison takes in all four fields, the time too, so two equal lists
// agree to the microsecond.
struct Call {
    long long t_us;
    unsigned level, path, input;
    bool operator==(const Call&) const = default;
};
// The source followed from t_us on, with the levels of its left and right inputs. The path is that
// of the right input alone, reduced to bit 0x40: 0x40 is play only, 0 is play and record.
struct Step {
    long long t_us;
    int source;
    unsigned left, right, path;
};
// A key or joystick event. Both kinds share one list in Series, so their order relative to each
// other is kept.
struct Mark {
    std::string kind;
    long long t_us;
    std::string label;
};

// What read_series gathers from one text plot. An end_us of -1 means that no "end" line was read,
// which the checks on the end time then catch.
struct Series {
    std::string title, sample, decoder;
    int rate = 0;
    std::vector<Level> levels;
    std::vector<Call> calls;
    std::vector<Step> steps;
    std::vector<Mark> marks;
    long long end_us = -1;
};

// Takes each line as a keyword and its values. Different kinds may come in any order, but within a
// list the order of the file is kept, and the tests depend on that being the order of time.
Series read_series(const std::string& text) {
    Series s;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        std::string rest;
        // The whole rest of the line is taken, so that titles and file names with spaces in them
        // stay in one piece.
        std::getline(in >> std::ws, rest);
        std::istringstream r(rest);
        if (kind == "title")
            s.title = rest;
        else if (kind == "sample")
            s.sample = rest;
        else if (kind == "decoder")
            s.decoder = rest;
        else if (kind == "rate")
            r >> s.rate;
        else if (kind == "end")
            r >> s.end_us;
        else if (kind == "level") {
            Level l{};
            // The levels go through strings because strtod also accepts a form such as -inf, where
            // reading a double from the stream would fail and leave the later values unread.
            std::string db[4];
            r >> l.t_us >> l.length_us >> db[0] >> db[1] >> db[2] >> db[3];
            for (int k = 0; k < 4; ++k) l.db[k] = std::strtod(db[k].c_str(), nullptr);
            s.levels.push_back(l);
        } else if (kind == "mixer") {
            Call c{};
            // The path is written in hexadecimal, so "40" becomes 0x40. The stream keeps its base
            // until told otherwise: without std::dec, input 13 would be read as 0x13.
            r >> c.t_us >> c.level >> std::hex >> c.path >> std::dec >> c.input;
            s.calls.push_back(c);
        } else if (kind == "step") {
            Step st{};
            r >> st.t_us >> st.source >> st.left >> st.right >> std::hex >> st.path;
            s.steps.push_back(st);
        } else if (kind == "key" || kind == "joy") {
            // The label is the rest of the line, so a joystick move keeps both its numbers: "100
            // 300".
            Mark m{kind, 0, ""};
            r >> m.t_us;
            std::getline(r >> std::ws, m.label);
            s.marks.push_back(m);
        } else {
            // An empty line ends up here too. The failure is recorded and reading goes on, so one
            // run shows all the lines that are not understood.
            ADD_FAILURE() << "unknown line: " << line;
        }
    }
    return s;
}

// The driver's entries live in its segment, 0C00h: "T call 0C00:OOOO AX BX CX DX".
std::vector<Call> driver_calls_in_trace(const std::string& trace) {
    std::vector<Call> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        long long t;
        std::string kind, target;
        in >> t >> kind >> target;
        // rfind with position 0 matches only at the start of the target, so calls into other
        // segments are passed over.
        if (kind != "call" || target.rfind("0C00:", 0) != 0) continue;
        unsigned ax, bx, cx, dx;
        in >> std::hex >> ax >> bx >> cx >> dx;
        // BX is the level, CX the path and DX the input. AX has to be read to get past it but is
        // not kept. The time was read before the switch to hexadecimal, as a decimal number.
        calls.push_back({t, bx, cx, dx});
    }
    return calls;
}

// Full scale, a mean square of 1, is 0 dB, and 0.01 is -20 dB. Silence gives -1000 in place of
// minus infinity, so that levels can still be compared and subtracted.
double db_of(double mean_square) {
    return mean_square > 0 ? 10 * std::log10(mean_square) : -1000;
}

// The scripted run of these tests: keys move the voice, a change of source, a joystick move.
const char* const SCRIPT =
    "0.5 key Up\n"       // front: both inputs on the play-only path
    "1.0 key Left 20\n"  // towards the left, 20 ms apart
    "2.5 key Down\n"     // at the centre: the right input on the play-and-record path, the rear
    "4.0 key 0\n"        // source 0: the program now sets FM's inputs; the PCM's keep their levels
    "5.0 joy 100 300\n"  // moves the stick (the keyboard-only program does not read it)
    "6.0 key Esc\n";

// SetUp makes a new run for each test. If the run fails, its ASSERT keeps the test's body from
// starting on empty data.
class PlotRun : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string sample = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
        const std::string script = test::write_temp_file("script", SCRIPT);
        speakers_ = test::temp_path("speakers.wav");
        trace_ = test::temp_path("trace");
        const std::string plot = test::temp_path("plot.txt");
        // One run writes the WAV, the trace and the plot together, so a difference between them
        // can't come from a difference between two runs.
        const test::SrndRun run = test::run_srnd(
            {"--clock=virtual", "--console=text", "--audio=none", "--speakers-wav=" + speakers_,
             "--trace=" + trace_, "--plot=" + plot, "--script=" + script, "--", "-K", "-F" + sample});
        ASSERT_EQ(run.status, 0) << run.err;
        series_ = read_series(test::read_whole_file(plot));
    }
    std::string speakers_, trace_;
    Series series_;
};

TEST_F(PlotRun, TitleNamesTheSampleTheRateTheDecoderAndTheSources) {
    EXPECT_NE(series_.sample.find("samples/voice.raw"), std::string::npos) << series_.sample;
    EXPECT_EQ(series_.rate, 11048);
    EXPECT_EQ(series_.decoder, "active");
    EXPECT_NE(series_.title.find("voice.raw"), std::string::npos);
    EXPECT_NE(series_.title.find("11048 Hz"), std::string::npos);
    EXPECT_NE(series_.title.find("active decoder"), std::string::npos);
    EXPECT_NE(series_.title.find("mixer source 5 Tonalux PCM \u2192 0 FM"), std::string::npos)
        << series_.title;
    EXPECT_NEAR(double(series_.end_us), 6.0e6, 1000) << "the run ends at the Esc";
}

TEST_F(PlotRun, LevelsPerPhaseMatchTheSpeakersFileOfTheSameRun) {
    const test::WavFile wav = test::read_wav_file(speakers_);
    ASSERT_EQ(wav.channels, 4);
    ASSERT_FALSE(series_.levels.empty());
    // The file starts with the card's first frame, which is where the first window starts.
    const long long first_us = series_.levels.front().t_us;
    ASSERT_LT(first_us, 100000) << "sound within the first tenth of a second";
    // The times are whole microseconds, so an overlap of one is let through. Gaps between windows
    // are not checked here.
    for (size_t i = 1; i < series_.levels.size(); ++i)
        ASSERT_GE(series_.levels[i].t_us, series_.levels[i - 1].t_us + series_.levels[i - 1].length_us - 1)
            << "windows in order, without overlaps";

    struct Phase {
        double from_s, to_s;
        const char* what;
        int loudest;  // the feed that leads: 0 left, 1 centre, 2 right, 3 surround
    };
    // The stretches keep clear of the moments when the sound changes. The twentieth Left comes at
    // 1.0 + 19 * 0.02 = 1.38 s, so "moved left" begins at 1.6 s, when the voice has stopped
    // moving.
    const Phase phases[] = {
        {0.1, 0.45, "the preset: both inputs at 100, front centre", 1},
        {0.6, 0.95, "one step up: front, a little left", 1},
        {1.6, 2.45, "moved left", 1},
        {2.7, 3.9, "the rear", 3},
        {4.2, 5.9, "source 0 chosen: the PCM's inputs keep the rear", 3},
    };
    for (const Phase& p : phases) {
        double energy[4] = {}, length = 0;
        long long a_us = -1, b_us = -1;
        for (const Level& l : series_.levels) {
            // Only windows that lie wholly inside the phase count, as one across its edge would
            // mix in the sound of the neighbouring setting.
            if (double(l.t_us) < p.from_s * 1e6 || double(l.t_us + l.length_us) > p.to_s * 1e6) continue;
            if (a_us < 0) a_us = l.t_us;
            b_us = l.t_us + l.length_us;
            // Levels are averaged as energy, weighted by length, not as dB. Two equal windows at 0
            // and -20 dB give (1 + 0.01) / 2 = 0.505, about -3 dB, where the mean of the dB values
            // would be -10.
            for (int k = 0; k < 4; ++k) energy[k] += std::pow(10.0, l.db[k] / 10) * double(l.length_us);
            length += double(l.length_us);
        }
        ASSERT_GT(length, 0) << p.what;
        // The same stretch of the file.
        const size_t fa = size_t(std::llround(double(a_us - first_us) * 1e-6 * wav.rate));
        // The file's stretch runs from the start of the first window counted to the end of the
        // last. Rounding may put that end past the last frame, so it is held to the file's length.
        const size_t fb =
            std::min(wav.frames(), size_t(std::llround(double(b_us - first_us) * 1e-6 * wav.rate)));
        ASSERT_GT(fb, fa) << p.what;
        double series_db[4], file_db[4];
        for (int k = 0; k < 4; ++k) {
            double sum = 0;
            for (size_t i = fa; i < fb; ++i) {
                const double v = wav.samples[i * 4 + size_t(k)];
                sum += v * v;
            }
            series_db[k] = db_of(energy[k] / length);
            file_db[k] = db_of(sum / double(fb - fa));
            // Close to silence a tiny difference in amplitude is many dB, so below -50 dB in the
            // file the series only has to be below -45.
            if (file_db[k] > -50) {
                EXPECT_NEAR(series_db[k], file_db[k], 0.1) << p.what << ", feed " << k;
            } else {
                EXPECT_LT(series_db[k], -45) << p.what << ", feed " << k << ": quiet in the file, quiet here";
            }
        }
        for (int k = 0; k < 4; ++k) {
            if (k != p.loudest) {
                EXPECT_GT(series_db[p.loudest], series_db[k]) << p.what << ", feed " << k;
            }
        }
    }
}

TEST_F(PlotRun, TheStepLineFollowsTheTracesMixerCalls) {
    const std::vector<Call> traced = driver_calls_in_trace(test::read_whole_file(trace_));
    // The script presses 23 keys before Esc: one Up, twenty Left, one Down and one 0. At two calls
    // each that is 46, and with the other 4 the trace must hold at least 50.
    ASSERT_GE(traced.size(), 4u + 2 * 23);
    // The source's pair: 5 is inputs 6 and 13, 0 is inputs 1 and 8; the preset's 2 and 9 are no
    // source's.
    const std::map<int, std::pair<unsigned, unsigned>> pairs{{5, {6, 13}}, {0, {1, 8}}};
    // Gives -1 for an input that belongs to neither pair, such as the preset's 2 and 9.
    auto source_of = [&](unsigned input) {
        for (const auto& [s, io] : pairs)
            if (input == io.first || input == io.second) return s;
        return -1;
    };
    // Every call of the mixer-level entry as the trace shows it, but those that change nothing: the
    // input already holds that level and path, and the source followed stays the same.
    std::vector<Call> changing;
    {
        unsigned level[16] = {}, path[16];
        std::fill(std::begin(path), std::end(path), 0x40u);
        int followed = -1;
        for (const Call& c : traced) {
            const int source = source_of(c.input);
            // A repeated level and path still count when they bring back another source: after
            // calls for source 0, an unchanged call on input 6 moves the source followed to 5. On
            // input 2 the same repeat changes nothing and is dropped.
            if (level[c.input] == c.level && path[c.input] == c.path && (source == -1 || source == followed))
                continue;
            changing.push_back(c);
            level[c.input] = c.level;
            path[c.input] = c.path;
            if (source != -1) followed = source;
        }
    }
    // Makes sure that the filter above left something out; otherwise the comparison below would
    // say nothing about unchanged calls.
    ASSERT_LT(changing.size(), traced.size()) << "the keys' calls set one input again unchanged";
    EXPECT_EQ(series_.calls, changing);

    // Replay the trace's calls on sixteen inputs (power-on: level 0, play only) and read the source's
    // pair at each step.
    ASSERT_FALSE(series_.steps.empty());
    // Each step is checked by a replay from the start, so an error at one step can't carry over to
    // the next.
    for (const Step& st : series_.steps) {
        unsigned level[16] = {}, path[16];
        std::fill(std::begin(path), std::end(path), 0x40u);
        int source = -1;
        for (const Call& c : traced) {
            // Calls at the very time of the step are still applied, since the step shows the state
            // after them. Stopping here relies on the trace being in order of time.
            if (c.t_us > st.t_us) break;
            level[c.input] = c.level;
            path[c.input] = c.path;
            // The last call on either input of a pair decides the source. Calls on other inputs
            // leave it as it was.
            for (const auto& [s, io] : pairs)
                if (c.input == io.first || c.input == io.second) source = s;
        }
        ASSERT_EQ(st.source, source) << "step at " << st.t_us;
        const auto [left, right] = pairs.at(source);
        EXPECT_EQ(st.left, level[left]) << "step at " << st.t_us;
        EXPECT_EQ(st.right, level[right]) << "step at " << st.t_us;
        EXPECT_EQ(st.path, path[right] & 0x40) << "step at " << st.t_us;
    }
    // What the keys did, read off the step line.
    auto step_at = [&](double s) {
        const Step* found = nullptr;
        // The steps are in order of time, so the last match is the one in force at s. The result
        // is null when no step has come by then.
        for (const Step& st : series_.steps)
            if (double(st.t_us) <= s * 1e6) found = &st;
        return found;
    };
    // Checked before the pointers are used below. Each time lies between two of the script's
    // events: 0.7 s is after the Up and before the first Left.
    ASSERT_TRUE(step_at(0.4) && step_at(0.7) && step_at(3.0) && step_at(4.5));
    EXPECT_EQ(step_at(0.4)->left, 100u) << "the preset";
    EXPECT_EQ(step_at(0.4)->right, 100u);
    EXPECT_EQ(step_at(0.7)->left, 87u) << "one step up from the centre";
    EXPECT_EQ(step_at(0.7)->right, 65u);
    EXPECT_EQ(step_at(0.7)->path, 0x40u);
    EXPECT_EQ(step_at(3.0)->path, 0u) << "Down: play and record";
    EXPECT_GT(step_at(3.0)->left, 87u) << "moved left";
    EXPECT_EQ(step_at(4.5)->source, 0);
}

TEST_F(PlotRun, MarksAtTheScriptsTimes) {
    std::vector<Mark> want{{"key", 500000, "Up"}};
    // The script's single "Left 20" becomes twenty marks, from 1000000 to 1380000 us, each
    // labelled without the count.
    for (int i = 0; i < 20; ++i) want.push_back({"key", 1000000 + 20000LL * i, "Left"});
    want.push_back({"key", 2500000, "Down"});
    want.push_back({"key", 4000000, "0"});
    want.push_back({"joy", 5000000, "100 300"});
    want.push_back({"key", 6000000, "Esc"});
    ASSERT_EQ(series_.marks.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(series_.marks[i].kind, want[i].kind) << i;
        EXPECT_EQ(series_.marks[i].t_us, want[i].t_us) << i;
        EXPECT_EQ(series_.marks[i].label, want[i].label) << i;
    }
}

// The script would go on to 5 s, but the timeout ends each run at 0.8 s with status 124. Every
// kind of picture needs a run of its own, as each run is given one --plot.
TEST(PlotFile, ARunThatEndsEarlyStillGetsItsPictureUpToTheEnd) {
    const std::string sample = std::string(SRND_SOURCE_DIR) + "/samples/voice.raw";
    const std::string script = test::write_temp_file("script", "0.5 key Up\n5.0 key Esc\n");
    for (const char* clock : {"virtual", "real"}) {
        const std::string txt = test::temp_path(std::string(clock) + ".txt");
        const std::string svg = test::temp_path(std::string(clock) + ".svg");
        const std::string png = test::temp_path(std::string(clock) + ".png");
        // The PNG once; in real time (0.8 s of the wall clock a run) the numbers and the SVG.
        const std::vector<std::string> plots = std::string(clock) == "virtual"
                                                   ? std::vector<std::string>{txt, svg, png}
                                                   : std::vector<std::string>{txt, svg};
        for (const std::string& plot : plots) {
            const test::SrndRun run = test::run_srnd({std::string("--clock=") + clock, "--console=text",
                                                      "--audio=none", "--timeout=0.8", "--plot=" + plot,
                                                      "--script=" + script, "--", "-K", "-F" + sample});
            EXPECT_EQ(run.status, 124) << clock << " " << plot << ": " << run.err;
        }
        const Series s = read_series(test::read_whole_file(txt));
        EXPECT_NEAR(double(s.end_us), 0.8e6, 1000) << clock;
        ASSERT_FALSE(s.levels.empty()) << clock;
        EXPECT_GT(s.levels.back().t_us + s.levels.back().length_us, 0.75e6)
            << clock << ": sound up to the end";
        ASSERT_EQ(s.marks.size(), 1u) << clock << ": the Esc never came";
        EXPECT_EQ(s.marks[0].label, "Up");
        // Even on the real clock the key is marked at the script's time, to within a microsecond,
        // not at some later moment when it was noticed.
        EXPECT_NEAR(double(s.marks[0].t_us), 0.5e6, 1) << clock;
        const std::string picture = test::read_whole_file(svg);
        EXPECT_EQ(picture.rfind("<?xml", 0), 0u) << clock;
        // The closing tag shows that the picture was written to its end although the run was cut
        // short.
        EXPECT_NE(picture.find("</svg>\n"), std::string::npos) << clock;
        // The sound never stopped: each feed is one line, though its 10 ms windows are wider than
        // the picture's two pixels in so short a run.
        EXPECT_EQ(test::count_of(picture, "stroke-width=\"1.8\""), 4u) << clock;
        // Only the virtual pass makes a PNG. The letters follow the first byte of the file's
        // signature.
        if (plots.size() == 3) {
            EXPECT_EQ(test::read_whole_file(png).substr(1, 3), "PNG") << clock;
        }
    }
}

TEST(PlotFile, AFaultStillLeavesThePictureOfTheRunSoFar) {
    // Virtual time, the script's last key gone: the program's wait can never end (status 125).
    const std::string script = test::write_temp_file("script", "0.5 key Up\n");
    const std::string txt = test::temp_path("plot.txt");
    const test::SrndRun run = test::run_srnd({"--clock=virtual", "--console=text", "--audio=none",
                                              "--plot=" + txt, "--script=" + script, "--", "-K",
                                              "-F" + std::string(SRND_SOURCE_DIR) + "/samples/voice.raw"});
    EXPECT_EQ(run.status, 125) << run.err;
    const Series s = read_series(test::read_whole_file(txt));
    // Virtual time stands at the last key when the run gives up, so the series ends at 0.5 s.
    EXPECT_NEAR(double(s.end_us), 0.5e6, 1000);
    ASSERT_FALSE(s.levels.empty());
    EXPECT_GT(s.levels.back().t_us, 0.45e6);
    ASSERT_FALSE(s.steps.empty());
    // The same level that PlotRun finds after its own Up, so the step from the last key was not
    // lost.
    EXPECT_EQ(s.steps.back().left, 87u) << "the Up's positioning, the last thing the program did";
}

// The path, the file's kind and an empty value are each refused with status 2 and a message that
// names the trouble.
TEST(PlotFile, AnUnwritablePathOrAnUnknownKindIsBadInputBeforeTheRun) {
    const test::SrndRun unwritable = test::run_srnd({"--plot=/nonexistent/dir/run.svg", "--", "-K"});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("cannot write plot \"/nonexistent/dir/run.svg\""), std::string::npos)
        << unwritable.err;
    EXPECT_EQ(unwritable.out, "") << "nothing has run";
    const test::SrndRun unknown = test::run_srnd({"--plot=run.jpg", "--", "-K"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("--plot: \"run.jpg\" is not a .svg, .png or .txt file"), std::string::npos)
        << unknown.err;
    const test::SrndRun empty = test::run_srnd({"--plot=", "--", "-K"});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err.rfind("srnd: --plot: needs a", 0), 0u) << empty.err;
}

}  // namespace
