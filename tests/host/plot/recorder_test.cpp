#include "host/plot/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "emu/bios/bios.h"
#include "emu/keyboard.h"
#include "host/console/keys.h"
#include "host/joystick/joystick.h"
#include "host/plot/mixer_steps.h"
#include "support/machine_fixture.h"

namespace {

constexpr emu::TimeNs MS = 1'000'000;
constexpr uint32_t RATE = 10000;  // 100 frames a window of 10 ms

class PlotRecorderTest : public test::MachineTest {
  protected:
    const pc::FarPtr entry = pc::far_ptr(0x0C00, 0x0020);
    host::PlotRecorder recorder{m, entry, host::DecoderMode::Passive};

    // `frames` frames with every feed at `amplitude` (a square wave: mean square amplitude^2),
    // handed over at machine time `at`.
    void burst_at(emu::TimeNs at, size_t frames, float amplitude) {
        m.advance(at - m.now());
        std::vector<float> f(frames * host::SPEAKER_COUNT);
        for (size_t i = 0; i < f.size(); ++i) f[i] = (i / host::SPEAKER_COUNT) % 2 ? amplitude : -amplitude;
        recorder.feeds(f.data(), frames, RATE);
    }
};

TEST_F(PlotRecorderTest, FeedsBecomeWindowsAtTheMachineTimeOfTheirFrames) {
    burst_at(15 * MS, 100, 0.5f);   // 10 ms of frames by 15 ms: they began at 5 ms at the latest
    burst_at(20 * MS, 100, 0.5f);   // 20 ms by 20 ms: at 0, the first window with them
    burst_at(50 * MS, 100, 0.25f);  // a catch-up: the frames go on where the last ended
    burst_at(50 * MS, 150, 0.25f);
    burst_at(500 * MS, 100, 0.1f);  // after a silence: a new stretch, 10 ms before now
    const host::RunSeries s = recorder.series();
    ASSERT_EQ(s.levels.size(), 6u);
    const emu::TimeNs starts[] = {0, 10 * MS, 20 * MS, 30 * MS, 40 * MS, 490 * MS};
    const double squares[] = {0.25, 0.25, 0.0625, 0.0625, 0.0625, 0.01};
    for (size_t i = 0; i < s.levels.size(); ++i) {
        EXPECT_EQ(s.levels[i].start_ns, starts[i]) << i;
        for (double ms : s.levels[i].mean_square) EXPECT_NEAR(ms, squares[i], 1e-7) << i;
    }
    EXPECT_EQ(s.levels[4].length_ns, 5 * MS) << "the window in progress, closed for the picture";
    EXPECT_EQ(s.levels[0].length_ns, 10 * MS);
    EXPECT_EQ(s.rate_hz, RATE);
    EXPECT_EQ(s.end_ns, 500 * MS);
    EXPECT_EQ(s.decoder, host::DecoderMode::Passive);

    // The picture taken mid-window does not stop the recording.
    burst_at(510 * MS, 100, 0.1f);
    EXPECT_EQ(recorder.series().levels.size(), 7u);
}

TEST_F(PlotRecorderTest, MixerCallsSampleAndInputFromWhatTheMachineSees) {
    pc::Regs r;
    r.bx = 87;
    r.cx = 0x40;
    r.dx = 6;
    recorder.far_call(7, entry, r);
    recorder.far_call(8, pc::far_ptr(0x0D10, 0x0100), r);  // the program's own routine: not a mixer call
    // DOS open (3Dh) with the name in the program's memory, then another open: the first is the sample.
    const char name[] = "VOICE.RAW";
    for (size_t i = 0; i < sizeof name; ++i) m.memory.write8(0x12000 + uint32_t(i), uint8_t(name[i]));
    pc::Regs open;
    open.ax = 0x3D00;
    open.ds = 0x1200;
    open.dx = 0;
    recorder.soft_int(9, 0x21, open);
    open.ds = 0x1300;
    recorder.soft_int(10, 0x21, open);

    m.advance(100 * MS);
    m.keyboard().press(*host::key_from_name("Up"));
    emu::JoystickPort port = host::centred_joystick();
    host::set_joystick(m, port);
    host::set_joystick(m, port);  // no change: no move
    m.advance(50 * MS);
    port.axes[0] = 8;
    port.switches_pressed = 1;
    host::set_joystick(m, port);

    const host::RunSeries s = recorder.series();
    ASSERT_EQ(s.mixer_calls.size(), 1u);
    EXPECT_EQ(s.mixer_calls[0].at_ns, 7);
    EXPECT_EQ(s.mixer_calls[0].level, 87);
    EXPECT_EQ(s.mixer_calls[0].path_word, 0x40);
    EXPECT_EQ(s.mixer_calls[0].input, 6);
    EXPECT_EQ(s.sample, "VOICE.RAW");
    ASSERT_EQ(s.marks.size(), 3u);
    EXPECT_EQ(s.marks[0].kind, host::InputMark::Kind::Key);
    EXPECT_EQ(s.marks[0].label, "Up");
    EXPECT_EQ(s.marks[0].at_ns, 100 * MS);
    EXPECT_EQ(s.marks[1].kind, host::InputMark::Kind::Joystick);
    EXPECT_EQ(s.marks[1].label, "204 204");
    EXPECT_EQ(s.marks[2].label, "8 204 sw1");
    EXPECT_EQ(s.marks[2].at_ns, 150 * MS);
}

// The joystick program sets both levels again each time it reads the stick: 130 thousand calls an
// hour, nearly all of them the same. Only a call that changes an input or the source followed is
// kept, and the step line is the same as from every call.
TEST_F(PlotRecorderTest, OnlyMixerCallsThatChangeSomethingAreKept) {
    struct Call {
        uint16_t level, path, input;
        bool kept;
    } calls[] = {
        {100, 0x40, 6, true},  {100, 0x40, 13, true},  {100, 0x40, 6, false}, {100, 0x40, 13, false},
        {87, 0x40, 6, true},   {100, 0x40, 13, false}, {87, 0x40, 6, false},  {100, 0x00, 13, true},
        {100, 0x00, 2, true},  {100, 0x00, 2, false},  {0, 0x40, 1, true},    {0, 0x40, 1, false},
        {87, 0x40, 6, true},    // the same level, but source 5 is followed again
        {50, 0x40, 16, false},  // no such input: the driver refuses it
        {100, 0x01, 13, true},  // another path word, the same path
    };
    std::vector<host::MixerCall> every;
    emu::TimeNs t = 0;
    for (const Call& c : calls) {
        pc::Regs r;
        r.bx = c.level;
        r.cx = c.path;
        r.dx = c.input;
        recorder.far_call(++t, entry, r);
        every.push_back({t, c.level, c.path, c.input});
    }
    const host::RunSeries s = recorder.series();
    size_t k = 0;
    for (size_t i = 0; i < std::size(calls); ++i) {
        const bool kept = k < s.mixer_calls.size() && s.mixer_calls[k].at_ns == every[i].at_ns;
        EXPECT_EQ(kept, calls[i].kept) << "call " << i;
        if (kept) ++k;
    }
    EXPECT_EQ(k, s.mixer_calls.size());
    EXPECT_EQ(host::mixer_steps(s.mixer_calls), host::mixer_steps(every));
}

}  // namespace

namespace {

TEST(PlotRecorderMemory, ALongRunMergesItsWindowsInPairs) {
    emu::Machine m(test::virtual_settings());
    host::PlotRecorder recorder(m, {}, host::DecoderMode::Active, host::PlotLimits{4});
    std::vector<float> frames(100 * host::SPEAKER_COUNT);
    // Six windows of 10 ms, each at its own level (mean square 1, 2, ... 6).
    for (int i = 1; i <= 6; ++i) {
        for (float& f : frames) f = std::sqrt(float(i));
        m.advance(10 * MS);
        recorder.feeds(frames.data(), 100, RATE);
    }
    // At four windows the pairs merged: [1 2] [3 4], then 20 ms windows: [5 6].
    const host::RunSeries s = recorder.series();
    ASSERT_EQ(s.levels.size(), 3u);
    const double squares[] = {1.5, 3.5, 5.5};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.levels[i].start_ns, emu::TimeNs(i) * 20 * MS) << i;
        EXPECT_EQ(s.levels[i].length_ns, 20 * MS) << i;
        EXPECT_NEAR(s.levels[i].mean_square[0], squares[i], 1e-5) << i;
    }
}

// However long the run and however busy the stick, the recorder's memory is bounded: the calls
// and marks of one input close together are thinned, what each input holds at the end stays.
TEST(PlotRecorderMemory, AStickMovingAllTheTimeKeepsBoundedCallsAndMarks) {
    emu::Machine m(test::virtual_settings());
    const pc::FarPtr entry = pc::far_ptr(0x0C00, 0x0020);
    const host::PlotLimits limits{64, 64, 32};
    host::PlotRecorder recorder(m, entry, host::DecoderMode::Active, limits);
    std::vector<host::MixerCall> every;
    emu::JoystickPort port = host::centred_joystick();
    size_t most_calls = 0, most_marks = 0;
    for (int i = 0; i < 20000; ++i) {
        m.advance(27 * MS);  // the program's loop
        port.axes[0] = uint16_t(100 + i % 200);
        host::set_joystick(m, port);
        for (const uint16_t input : {uint16_t(6), uint16_t(13)}) {
            pc::Regs r;
            r.bx = uint16_t(50 + (i * 7 + input) % 51);
            r.cx = i % 300 < 150 ? 0x40 : 0;
            r.dx = input;
            recorder.far_call(m.now(), entry, r);
            every.push_back({m.now(), r.bx, r.cx, r.dx});
        }
        if (i % 1000 == 0) m.keyboard().press(*host::key_from_name("Up"));
        const host::RunSeries s = recorder.series();
        most_calls = std::max(most_calls, s.mixer_calls.size());
        most_marks = std::max(most_marks, s.marks.size());
    }
    EXPECT_LT(most_calls, limits.mixer_calls);
    EXPECT_LT(most_marks, limits.marks);
    const host::RunSeries s = recorder.series();
    ASSERT_FALSE(s.mixer_calls.empty());
    const std::vector<host::MixerStep> thinned = host::mixer_steps(s.mixer_calls),
                                       all = host::mixer_steps(every);
    ASSERT_FALSE(thinned.empty());
    EXPECT_EQ(thinned.back().left_level, all.back().left_level) << "the last state stays";
    EXPECT_EQ(thinned.back().right_level, all.back().right_level);
    EXPECT_EQ(thinned.back().right_play_only, all.back().right_play_only);
    EXPECT_EQ(s.marks.back().label, "299 204") << "where the stick went last";
    for (size_t i = 1; i < s.mixer_calls.size(); ++i)
        ASSERT_LE(s.mixer_calls[i - 1].at_ns, s.mixer_calls[i].at_ns);
    for (size_t i = 1; i < s.marks.size(); ++i) ASSERT_LE(s.marks[i - 1].at_ns, s.marks[i].at_ns);
    // Both kinds of mark survive: the stick's and the keys'.
    EXPECT_TRUE(std::any_of(s.marks.begin(), s.marks.end(), [](const host::InputMark& mark) {
        return mark.kind == host::InputMark::Kind::Key;
    }));
}

}  // namespace
