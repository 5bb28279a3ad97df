// Collects a run's picture while it runs, from what the machine and the receiver see:
//   - the receiver's four feeds (the very frames the meter and the speakers file get), as the mean
//     square of each over windows of about WINDOW_S;
//   - every call the program makes to the driver's mixer-level entry, from the trace's far calls;
//   - the sample: the file the program opens through DOS (INT 21h function 3Dh);
//   - every key pressed and every joystick move, whoever made it.
// Machine time of the feeds: the card hands its output over in bursts "up to now", so a burst's
// first frame lies at most its own length before the moment it comes; frames between bursts are
// counted at the card's rate. A burst that begins clearly after the last one ended (the card was
// stopped) starts a new stretch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "emu/trace.h"
#include "host/plot/mixer_steps.h"
#include "host/plot/series.h"

namespace host {

// What a run keeps, whatever its length (a few MB): at this many windows (about five minutes
// of 10 ms) neighbours are merged in pairs and new windows are twice as long; at this many
// mixer calls or marks, those of one input or key close together are thinned
// (bounded_records.h). A mixer call that changes nothing (the program sets its levels again
// each time it reads the joystick) is not kept at all. The picture has far fewer pixels.
struct PlotLimits {
    size_t windows = size_t(1) << 15;
    size_t mixer_calls = size_t(1) << 15;
    size_t marks = size_t(1) << 14;
};

class PlotRecorder final : public emu::TraceSink, public SpeakerFeedsSink {
  public:
    static constexpr double WINDOW_S = 0.010;
    // A burst that begins this much after the previous one ended is a new stretch of sound.
    static constexpr emu::TimeNs GAP_NS = 100'000'000;
    // `mixer_entry`: the driver's mixer-level entry (null when no driver is loaded). Hooks itself to
    // the machine's keyboard and game port; the caller puts it on the trace and the fanout.
    PlotRecorder(emu::Machine& m, pc::FarPtr mixer_entry, DecoderMode decoder, PlotLimits limits = {});
    ~PlotRecorder() override;
    PlotRecorder(const PlotRecorder&) = delete;
    PlotRecorder& operator=(const PlotRecorder&) = delete;

    // The receiver's feeds.
    void feeds(const float* frames, size_t count, uint32_t rate_hz) override;

    // The trace: far calls and software interrupts are looked at, the rest is not.
    void port_in(emu::TimeNs, uint16_t, uint8_t) override {}
    void port_out(emu::TimeNs, uint16_t, uint8_t) override {}
    void soft_int(emu::TimeNs t, uint8_t n, const pc::Regs& regs) override;
    void far_call(emu::TimeNs t, pc::FarPtr target, const pc::Regs& regs) override;
    void irq(emu::TimeNs, int) override {}
    void vector(emu::TimeNs, uint8_t, pc::FarPtr) override {}
    void exit(emu::TimeNs, int) override {}

    // What has been collected so far, with the window in progress closed and the run's end set to
    // now. Safe to call once the card has handed over its last sound; the recording goes on after.
    RunSeries series() const;

  private:
    // A window as counted: in which stretch, from which frame of it. Times come from the stretch's
    // start as it stands when the series is taken, since a later burst can still move it earlier.
    struct CountedWindow {
        size_t stretch = 0;
        uint64_t first_frame = 0;
        uint32_t frames = 0;
        std::array<double, SPEAKER_COUNT> mean_square{};
    };
    struct Stretch {
        emu::TimeNs start_ns = 0;
        uint32_t rate_hz = 0;
        uint64_t frames = 0;  // counted so far
    };
    CountedWindow window_so_far() const;
    void close_window();
    void merge_windows();

    void add_mark(InputMark::Kind kind, std::string label);

    emu::Machine& m_;
    pc::FarPtr mixer_entry_;
    PlotLimits limits_;
    RunSeries series_;                                           // all but the levels
    MixerFollower mixer_;                                        // as the calls kept so far leave it
    emu::TimeNs calls_interval_ns_ = 0, marks_interval_ns_ = 0;  // bounded_records.h
    std::vector<Stretch> stretches_;
    std::vector<CountedWindow> windows_;
    // The window in progress.
    uint32_t window_frames_ = 0;  // frames per window at the stretch's rate
    uint32_t window_scale_ = 1;   // doubled at each merge
    uint32_t in_window_ = 0;
    uint64_t window_first_frame_ = 0;
    std::array<double, SPEAKER_COUNT> sums_{};
};

}  // namespace host
