/*
 * Gathers the data for a run's plot from callbacks while the machine runs: speaker feeds, DOS
 * opens, mixer calls and input. Feeds are summed into windows that refer to a stretch and a frame
 * number, not to a time. When the window limit is reached, neighbours are merged and later windows
 * grow longer, which bounds memory on long runs. series() turns frame numbers into machine time on
 * a copy, so recording can carry on afterwards.
 */
#include "host/plot/recorder.h"

#include <algorithm>
#include <cmath>

#include "emu/bios/bios.h"
#include "emu/keyboard.h"
#include "host/console/keys.h"
#include "host/plot/bounded_records.h"

namespace host {

namespace {

constexpr uint8_t DOS_INT = 0x21;
constexpr uint8_t DOS_OPEN = 0x3D;
constexpr size_t LONGEST_NAME = 128;

emu::TimeNs frames_ns(uint64_t frames, uint32_t rate_hz) {
    // Multiplies before dividing to keep whole nanoseconds: 441 frames at 44100 Hz give
    // 10,000,000.
    return emu::TimeNs(frames * uint64_t(emu::NS_PER_SECOND) / rate_hz);
}

std::string joystick_label(const emu::JoystickPort& port) {
    if (!port.attached) return "out";
    std::string s = std::to_string(port.axes[0]) + " " + std::to_string(port.axes[1]);
    if (port.switches_pressed) s += " sw" + std::to_string(port.switches_pressed);
    return s;
}

}  // namespace

PlotRecorder::PlotRecorder(emu::Machine& m, pc::FarPtr mixer_entry, DecoderMode decoder, PlotLimits limits)
    : m_(m), mixer_entry_(mixer_entry), limits_(limits) {
    // Merging needs a pair to work on. With a limit of 1, each closed window would double the
    // window length without lowering the count.
    limits_.windows = std::max<size_t>(2, limits_.windows);
    series_.decoder = decoder;
    m_.keyboard().on_press = [this](const emu::Keystroke& key) {
        add_mark(InputMark::Kind::Key, key_name(key));
    };
    m_.bios().on_joystick_change = [this](const emu::JoystickPort& port) {
        add_mark(InputMark::Kind::Joystick, joystick_label(port));
    };
}

void PlotRecorder::add_mark(InputMark::Kind kind, std::string label) {
    // A key's marks thin by its name, the stick's together (the last says where it went).
    append_bounded(
        series_.marks, InputMark{kind, m_.now(), std::move(label)}, limits_.marks, marks_interval_ns_,
        [](const InputMark& mark) { return mark.kind == InputMark::Kind::Key ? mark.label : std::string(); });
}

PlotRecorder::~PlotRecorder() {
    // The hooks hold a pointer to this recorder, so they must not outlive it.
    m_.keyboard().on_press = nullptr;
    m_.bios().on_joystick_change = nullptr;
}

void PlotRecorder::feeds(const float* frames, size_t count, uint32_t rate_hz) {
    if (count == 0 || rate_hz == 0) return;
    if (series_.rate_hz == 0) series_.rate_hz = rate_hz;
    // The burst's last frame is no later than now, so its first no later than this.
    const emu::TimeNs latest_start = m_.now() - frames_ns(count, rate_hz);
    Stretch* stretch = stretches_.empty() ? nullptr : &stretches_.back();
    const emu::TimeNs counted =
        stretch ? stretch->start_ns + frames_ns(stretch->frames, stretch->rate_hz) : 0;
    // A new stretch starts on the first burst, on a rate change, or when sound resumes more than
    // GAP_NS after the counted end. The old window is closed first, so no window spans two
    // stretches; this may also merge and change window_scale_, which is read just below.
    if (!stretch || rate_hz != stretch->rate_hz || latest_start > counted + GAP_NS) {
        close_window();
        stretches_.push_back({latest_start, rate_hz, 0});
        stretch = &stretches_.back();
        // At 44100 Hz a window is 441 frames, or 882 after one merge; very low rates still get one
        // frame.
        window_frames_ = std::max<uint32_t>(1, uint32_t(std::lround(rate_hz * WINDOW_S))) * window_scale_;
    } else if (latest_start < counted) {
        // If 45 ms were counted but the burst can start no later than 40 ms, the whole stretch
        // moves 5 ms earlier, including its closed windows, since they store frame numbers.
        stretch->start_ns -= counted - latest_start;  // the stretch began a little earlier than counted
    }
    for (size_t i = 0; i < count; ++i) {
        if (in_window_ == 0) window_first_frame_ = stretch->frames;
        for (int k = 0; k < SPEAKER_COUNT; ++k) {
            const double v = frames[i * SPEAKER_COUNT + size_t(k)];
            sums_[size_t(k)] += v * v;
        }
        ++stretch->frames;
        if (++in_window_ == window_frames_) close_window();
    }
}

// Needs at least one frame in the window, as it divides by in_window_; both callers check this.
PlotRecorder::CountedWindow PlotRecorder::window_so_far() const {
    CountedWindow w;
    w.stretch = stretches_.size() - 1;
    w.first_frame = window_first_frame_;
    w.frames = in_window_;
    for (int k = 0; k < SPEAKER_COUNT; ++k) w.mean_square[size_t(k)] = sums_[size_t(k)] / in_window_;
    return w;
}

void PlotRecorder::close_window() {
    if (in_window_ == 0) return;
    windows_.push_back(window_so_far());
    sums_.fill(0);
    in_window_ = 0;
    if (windows_.size() >= limits_.windows) merge_windows();
}

void PlotRecorder::merge_windows() {
    std::vector<CountedWindow> merged;
    merged.reserve(windows_.size() / 2 + 1);
    for (size_t i = 0; i < windows_.size(); ++i) {
        const CountedWindow& w = windows_[i];
        // Only windows of the same stretch are joined, and a window without a partner is kept as
        // it is. Means are weighted by frames: 480 frames at 0.2 and 240 at 0.5 give 720 at 0.3.
        if (i + 1 < windows_.size() && windows_[i + 1].stretch == w.stretch) {
            const CountedWindow& next = windows_[i + 1];
            CountedWindow both = w;
            both.frames = w.frames + next.frames;
            for (size_t k = 0; k < both.mean_square.size(); ++k)
                both.mean_square[k] =
                    (w.mean_square[k] * w.frames + next.mean_square[k] * next.frames) / both.frames;
            merged.push_back(both);
            ++i;
        } else {
            merged.push_back(w);
        }
    }
    windows_ = std::move(merged);
    // Lengthens the current stretch's windows at once; the scale carries the doubling over to
    // later stretches.
    window_frames_ *= 2;
    window_scale_ *= 2;
}

void PlotRecorder::soft_int(emu::TimeNs, uint8_t n, const pc::Regs& r) {
    // AH holds the DOS function and DS:DX points to the zero-terminated name. Once a non-empty
    // name is stored, later opens are ignored.
    if (n != DOS_INT || (r.ax >> 8) != DOS_OPEN || !series_.sample.empty()) return;
    std::string name;
    const uint32_t at = pc::linear(pc::far_ptr(r.ds, r.dx));
    for (uint32_t i = 0; i < LONGEST_NAME; ++i) {
        const uint8_t c = m_.memory.read8(at + i);
        if (c == 0) break;
        name += char(c);
    }
    series_.sample = name;
}

void PlotRecorder::far_call(emu::TimeNs t, pc::FarPtr target, const pc::Regs& r) {
    if (mixer_entry_.is_null() || target != mixer_entry_) return;
    const MixerCall call{t, r.bx, r.cx, r.dx};
    if (!mixer_.take(call)) return;
    append_bounded(series_.mixer_calls, call, limits_.mixer_calls, calls_interval_ns_,
                   [](const MixerCall& c) { return c.input; });
}

RunSeries PlotRecorder::series() const {
    RunSeries out = series_;
    auto add = [&](const CountedWindow& c) {
        const Stretch& st = stretches_[c.stretch];
        const emu::TimeNs end_ns = st.start_ns + frames_ns(c.first_frame + c.frames, st.rate_hz);
        LevelWindow w;
        w.start_ns = st.start_ns + frames_ns(c.first_frame, st.rate_hz);
        // A later stretch may have been moved back over the end of the one before. If that ended
        // at 500 ms, a window from 495 to 505 becomes 500 with a length of 5; one wholly covered
        // gets length 0.
        if (!out.levels.empty())
            w.start_ns = std::max(w.start_ns, out.levels.back().start_ns + out.levels.back().length_ns);
        w.length_ns = std::max<emu::TimeNs>(0, end_ns - w.start_ns);
        w.mean_square = c.mean_square;
        out.levels.push_back(w);
    };
    out.levels.reserve(windows_.size() + 1);
    for (const CountedWindow& c : windows_) add(c);
    if (in_window_) add(window_so_far());
    out.end_ns = m_.now();
    return out;
}

}  // namespace host
